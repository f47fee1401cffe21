/*
 * Compresses a 24-bit TBitmap into a JFIF byte vector with libjpeg. EncodeJpeg points libjpeg's
 * row array straight at the bitmap's scan lines. The TDestination manager gathers the output in a
 * malloc buffer that doubles in size whenever it fills. TEncoder binds the compressor, its error
 * manager and the destination, and Release frees both. All libjpeg work runs inside RunFenced, so
 * an error longjmps back and becomes EJPEG after release; on success the first Length bytes are
 * copied out.
 */
#include "graphics/JpegEncoder.h"

#include <cstdlib>
#include <cstring>

#include <jerror.h>

#include "graphics/Bitmap.h"
#include "graphics/JpegErrors.h"

namespace {

// Collects the compressed bytes in memory taken with malloc, so that nothing
// throws inside libjpeg and the buffer can be freed after an error.
struct TDestination {
    // Pub must stay the first member, so that libjpeg's dest pointer can be cast back to the whole
    // TDestination.
    jpeg_destination_mgr Pub;
    JOCTET* Buffer;
    size_t Capacity;
    size_t Length;
};

TDestination& DestinationOf(j_compress_ptr cinfo) { return *reinterpret_cast<TDestination*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo)
{
    TDestination& dest = DestinationOf(cinfo);
    dest.Capacity = 16384;
    dest.Buffer = static_cast<JOCTET*>(std::malloc(dest.Capacity));
    // ERREXIT1 calls error_exit, which longjmps back to RunFenced; Buffer stays null, and free in
    // Release accepts null.
    if (!dest.Buffer) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest.Pub.next_output_byte = dest.Buffer;
    dest.Pub.free_in_buffer = dest.Capacity;
}

boolean EmptyDestination(j_compress_ptr cinfo)
{
    // Called only when the whole buffer is full.
    TDestination& dest = DestinationOf(cinfo);
    const size_t used = dest.Capacity;
    // Doubling example: at capacity 16384, the buffer grows to 32768 and writing resumes at byte
    // 16384 with 16384 bytes free. If realloc fails, the old block stays in Buffer for Release to
    // free.
    auto* grown = static_cast<JOCTET*>(std::realloc(dest.Buffer, 2 * used));
    if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest.Buffer = grown;
    dest.Capacity = 2 * used;
    dest.Pub.next_output_byte = dest.Buffer + used;
    dest.Pub.free_in_buffer = dest.Capacity - used;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    TDestination& dest = DestinationOf(cinfo);
    // For example, capacity 32768 with 1000 bytes free gives a Length of 31768.
    dest.Length = dest.Capacity - dest.Pub.free_in_buffer;
}

struct TEncoder {
    jpeg_compress_struct Info;
    TJpegErrors Error;
    TDestination Destination;

    TEncoder()
    {
        // Zeroed so that Buffer starts null and Release can free it even before InitDestination
        // has run.
        std::memset(&Info, 0, sizeof Info);
        std::memset(&Destination, 0, sizeof Destination);
        InitJpegErrors(Error);
        Info.err = &Error.Pub;
        Destination.Pub.init_destination = InitDestination;
        Destination.Pub.empty_output_buffer = EmptyDestination;
        Destination.Pub.term_destination = TermDestination;
    }
    ~TEncoder() { Release(); }
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;

    void Release()
    {
        jpeg_destroy_compress(&Info);
        std::free(Destination.Buffer);
        // Nulled so the destructor's second Release does not free the buffer again after an error.
        Destination.Buffer = nullptr;
    }
};

void EncodeRows(jpeg_compress_struct& info, const TJpegEncodeSettings& settings, JSAMPROW* rows)
{
    // jpeg_set_defaults reads in_color_space, which the caller has already set.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.Quality, TRUE);
    if (settings.Grayscale) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    if (settings.Progressive) jpeg_simple_progression(&info);
    info.write_JFIF_header = TRUE;
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines may take fewer rows than offered, so the loop resumes from
    // next_scanline.
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, rows + info.next_scanline, info.image_height - info.next_scanline);
    jpeg_finish_compress(&info);
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(TBitmap& bitmap, const TJpegEncodeSettings& settings)
{
    const int height = bitmap.Height();
    std::vector<JSAMPROW> rows(height);
    // The row pointers go straight into the bitmap, so its 24-bit blue, green, red rows are read
    // with no copy.
    for (int y = 0; y < height; ++y) rows[y] = static_cast<JSAMPROW>(bitmap.ScanLine(y));

    TEncoder encoder;
    jpeg_compress_struct& info = encoder.Info;
    auto stage = [&] {
        jpeg_create_compress(&info);
        info.dest = &encoder.Destination.Pub;
        info.image_width = static_cast<JDIMENSION>(bitmap.Width());
        info.image_height = static_cast<JDIMENSION>(height);
        // Bitmap rows are blue, green, red.
        info.in_color_space = JCS_EXT_BGR;
        info.input_components = 3;
        EncodeRows(info, settings, rows.data());
    };
    if (!RunFenced(encoder.Error, stage)) {
        // The message is copied before Release, because the error manager is part of the encoder.
        const String message = encoder.Error.Message;
        encoder.Release();
        throw EJPEG(message);
    }
    const TDestination& dest = encoder.Destination;
    // Only Length bytes are copied; the destructor then frees the malloc buffer.
    return std::vector<uint8_t>(dest.Buffer, dest.Buffer + dest.Length);
}
