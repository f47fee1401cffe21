#include "png/PNGSession.h"

#include <csetjmp>
#include <cstdio>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "graphics/Graphic.h"
#include "graphics/Limits.h"

namespace {

// A stream that raises is treated as one that moved nothing: an exception
// must not pass through libpng's frames.
int64_t Transfer(png_structp png, png_bytep data, size_t length, bool writing)
{
    auto* stream = static_cast<TStream*>(png_get_io_ptr(png));
    const auto count = static_cast<int64_t>(length);
    try {
        return writing ? stream->Write(data, count) : stream->Read(data, count);
    } catch (...) {
        return -1;
    }
}

void ReadFromStream(png_structp png, png_bytep data, size_t length)
{
    if (Transfer(png, data, length, false) != static_cast<int64_t>(length)) png_error(png, "Read Error");
}

void WriteToStream(png_structp png, png_bytep data, size_t length)
{
    if (Transfer(png, data, length, true) != static_cast<int64_t>(length)) png_error(png, "Write Error");
}

void FlushStream(png_structp) {}

void IgnoreWarning(png_structp, png_const_charp) {}

// The setjmp fence, the only frame that sees setjmp: the error handler jumps
// back here, over libpng's frames and the step's, none of which holds a
// destructor. False when libpng raised an error.
bool RunFenced(png_structp png, png_infop info, TPngStep step, void* data)
{
    if (setjmp(png_jmpbuf(png))) return false;
    step(png, info, data);
    return true;
}

void SetUpReading(png_structp png, png_infop, void* stream)
{
    png_set_read_fn(png, stream, ReadFromStream);
    // libpng refuses larger sides while reading the header, before any
    // pixel memory exists.
    png_set_user_limits(png, MaxImageSide, MaxImageSide);
    // Only IHDR, PLTE, tRNS, IDAT and IEND matter here. libpng allocates a
    // text or profile chunk at the length it claims before reading it, so a
    // 57-byte file could take a gigabyte; skipped chunks are not allocated.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

void SetUpWriting(png_structp png, png_infop, void* stream)
{
    png_set_write_fn(png, stream, WriteToStream, FlushStream);
}

}  // namespace

TPngSession::TPngSession(TDirection direction, TStream* stream) : FDirection(direction)
{
    FPng = direction == Reading ? png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, IgnoreWarning)
                                : png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, IgnoreWarning);
    if (FPng) FInfo = png_create_info_struct(FPng);
    // Setting up allocates too (the list of chunks to skip), so it runs where
    // a libpng error can land; without the memory for it nothing can be done.
    if (!FInfo || !RunFenced(FPng, FInfo, direction == Reading ? SetUpReading : SetUpWriting, stream)) {
        // The destructor does not run for a constructor that raises.
        Release();
        throw EOutOfMemory(direction == Reading ? "Out of memory for the PNG decoder"
                                                : "Out of memory for the PNG encoder");
    }
}

void TPngSession::Release()
{
    if (!FPng) return;
    if (FDirection == Reading)
        png_destroy_read_struct(&FPng, FInfo ? &FInfo : nullptr, nullptr);
    else
        png_destroy_write_struct(&FPng, FInfo ? &FInfo : nullptr);
    FPng = nullptr;
    FInfo = nullptr;
}

void TPngSession::Run(TPngStep step, void* data)
{
    if (RunFenced(FPng, FInfo, step, data)) return;
    const String message = FMessage;
    Release();
    throw EInvalidGraphic(message);
}

void TPngSession::OnError(png_structp png, png_const_charp message)
{
    auto* session = static_cast<TPngSession*>(png_get_error_ptr(png));
    std::snprintf(session->FMessage, sizeof session->FMessage, "%s", message);
    png_longjmp(png, 1);
}
