/*
 * Byte streams over a file descriptor, over a file with a read-ahead block, and over a growable
 * memory array. TStream builds ReadBuffer, WriteBuffer, CopyFrom, Position and Size from the Read,
 * Write and Seek that each subclass supplies, and turns a short transfer into an exception
 * carrying LastErrorText. TFileStream opens only regular files, takes its flock without waiting,
 * and keeps the reason for the last failed transfer. TBufferedFileStream keeps FBlockStart as the
 * file offset of FBlock's first byte: the logical position is FBlockStart plus FOffset, while the
 * descriptor sits at the block's end.
 */
#include "base/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Exceptions.h"

// TStream

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A zero count never calls Read. Any short transfer raises, such as 10 of 16 bytes at end of
    // file, where the reason text stays empty.
    if (count != 0 && Read(buffer, count) != count) {
        const String reason = LastErrorText();
        throw EReadError(reason.empty() ? "Stream read error." : "Stream read error. " + reason);
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count) {
        const String reason = LastErrorText();
        throw EWriteError(reason.empty() ? "Stream write error." : "Stream write error. " + reason);
    }
}

int64_t TStream::CopyFrom(TStream* source, int64_t count)
{
    // A count of zero or less copies the whole source from its start, whatever its position.
    if (count <= 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    constexpr int64_t ChunkSize = 1 << 16;
    // The buffer never exceeds one chunk: copying 200000 bytes allocates 65536 and loops four
    // times (3 × 65536 + 3392).
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, ChunkSize)));
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min(left, ChunkSize);
        source->ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= n;
    }
    return count;
}

int64_t TStream::Position() { return Seek(0, soCurrent); }

void TStream::SetPosition(int64_t position) { Seek(position, soBeginning); }

int64_t TStream::Size()
{
    // Finds the end by seeking there, then returns to the saved position.
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

// TFileStream

namespace {

const char* const FileInUse = "The file is in use by another program.";
const char* const NotARegularFile = "It is not a regular file.";
const char* const SymbolicLink = "It is a symbolic link.";

// Why an open without following links failed: ELOOP also stands for a loop
// of links further up the path.
String NoFollowErrorMessage(const String& fileName, int error)
{
    struct stat st;
    // Only when the named entry is itself a link does ELOOP become SymbolicLink; a loop higher up
    // keeps the system's text.
    if (error == ELOOP && lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return SymbolicLink;
    return SysErrorMessage(error);
}

}  // namespace

TFileStream::TFileStream(const String& fileName, unsigned short mode) : FFileName(fileName)
{
    const bool create = mode == fmCreate || mode == fmCreateNew;
    const String action = create ? "create" : "open";
    // Closes any descriptor already open, so a throwing constructor leaves none behind, and raises
    // EFCreateError or EFOpenError by mode.
    auto fail = [&](const String& reason) {
        if (FHandle >= 0) close(FHandle);
        FHandle = -1;
        const String message = FileErrorMessage(action, fileName, reason);
        if (create) throw EFCreateError(message);
        throw EFOpenError(message);
    };

    int flags = O_CLOEXEC;
    int lock = LOCK_EX;
    bool follow = false;
    if (create) {
        // Not O_TRUNC: the file is emptied only once the lock is held.
        flags |= O_RDWR | O_CREAT | (mode == fmCreateNew ? O_EXCL : 0);
    } else {
        // The low two bits are access, 0xF0 is sharing; access 3, a share above fmShareDenyNone or
        // any other bit but fmNoFollow is rejected as EINVAL.
        const int access = mode & 3;
        const int share = mode & 0xF0;
        if (access == 3 || share > fmShareDenyNone || (mode & ~(3 | 0xF0 | fmNoFollow)) != 0)
            fail(SysErrorMessage(EINVAL));
        flags |= access == fmOpenRead ? O_RDONLY : access == fmOpenWrite ? O_WRONLY : O_RDWR;
        // fmShareDenyNone takes no lock, shares from fmShareDenyWrite up take a shared lock, lower
        // ones an exclusive lock.
        lock = share == fmShareDenyNone ? 0 : share >= fmShareDenyWrite ? LOCK_SH : LOCK_EX;
        // Only a read-only open follows a link, and fmNoFollow refuses even that; writing and
        // creating never go through one.
        follow = access == fmOpenRead && (mode & fmNoFollow) == 0;
    }
    if (!follow) flags |= O_NOFOLLOW;

    // Without O_NONBLOCK, opening a pipe waits for its other end; only a
    // regular file is kept, so no later read can wait either.
    FHandle = open(fileName.c_str(), flags | O_NONBLOCK, 0666);
    if (FHandle < 0) fail(follow ? SysErrorMessage(errno) : NoFollowErrorMessage(fileName, errno));
    struct stat st;
    // Tested on the open descriptor, not the path, so the file checked is the file kept.
    if (fstat(FHandle, &st) != 0) fail(SysErrorMessage(errno));
    if (S_ISDIR(st.st_mode)) fail(SysErrorMessage(EISDIR));
    if (!S_ISREG(st.st_mode)) fail(NotARegularFile);
    const int status = fcntl(FHandle, F_GETFL);
    if (status < 0 || fcntl(FHandle, F_SETFL, status & ~O_NONBLOCK) != 0) fail(SysErrorMessage(errno));
    if (lock != 0) {
        int result;
        // LOCK_NB makes a held conflicting lock fail at once with EWOULDBLOCK, reported as
        // FileInUse; only EINTR retries.
        while ((result = flock(FHandle, lock | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (result != 0) fail(errno == EWOULDBLOCK ? String(FileInUse) : SysErrorMessage(errno));
    }
    // Every failure before this step leaves an existing file's contents as they were.
    if (create && ftruncate(FHandle, 0) != 0) fail(SysErrorMessage(errno));
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0) close(FHandle);
}

namespace {

// Largest single transfer; the kernel moves at most about this much anyway.
constexpr int64_t MaxTransfer = 1 << 30;

}  // namespace

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    // Cleared first, so a read that stops at end of file reports no reason.
    FLastError.clear();
    int64_t done = 0;
    // Loops until count bytes, end of file (read returns 0) or an error; EINTR retries.
    while (done < count) {
        const ssize_t n = read(FHandle, static_cast<uint8_t*>(buffer) + done,
                               static_cast<size_t>(std::min(count - done, MaxTransfer)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FLastError = FileErrorMessage("read", FFileName, SysErrorMessage(errno));
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    FLastError.clear();
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = write(FHandle, static_cast<const uint8_t*>(buffer) + done,
                                static_cast<size_t>(std::min(count - done, MaxTransfer)));
        if (n < 0 && errno == EINTR) continue;
        // A write that moves zero bytes is taken as EIO, so the loop cannot spin.
        if (n <= 0) {
            FLastError = FileErrorMessage("write", FFileName, SysErrorMessage(n < 0 ? errno : EIO));
            break;
        }
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    // lseek's -1 on failure passes straight to Position.
    return lseek(FHandle, offset, whence);
}

int64_t TFileStream::Size()
{
    struct stat status;
    // Reads the size without moving the position, unlike TStream::Size.
    return fstat(FHandle, &status) == 0 ? status.st_size : -1;
}

void TFileStream::Flush()
{
    int result;
    while ((result = fsync(FHandle)) != 0 && errno == EINTR) {
    }
    // fsync failures other than EINTR raise instead of being ignored.
    if (result != 0) throw EWriteError(FileErrorMessage("flush", FFileName, SysErrorMessage(errno)));
}

void TFileStream::SetSize(int64_t newSize)
{
    if (ftruncate(FHandle, newSize) != 0)
        throw EWriteError(FileErrorMessage("resize", FFileName, SysErrorMessage(errno)));
    // The position goes to the new end, whether the file shrank or grew.
    Seek(newSize, soBeginning);
}

// TBufferedFileStream

int64_t TBufferedFileStream::Read(void* buffer, int64_t count)
{
    auto* target = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // Unread bytes in the block are served first.
        if (FOffset < FBlock.size()) {
            const auto n = static_cast<size_t>(std::min<int64_t>(count - done, int64_t(FBlock.size() - FOffset)));
            std::memcpy(target + done, FBlock.data() + FOffset, n);
            FOffset += n;
            done += static_cast<int64_t>(n);
            continue;
        }
        DropBlock();
        // With the block used up, a request of BlockSize or more reads straight into the caller's
        // buffer and returns what the file gave; a smaller one refills the block.
        if (count - done >= BlockSize) {  // a large read needs no block
            const int64_t n = TFileStream::Read(target + done, count - done);
            if (n > 0) {
                done += n;
                FBlockStart += n;
            }
            break;
        }
        FBlock.resize(static_cast<size_t>(BlockSize));
        const int64_t n = TFileStream::Read(FBlock.data(), BlockSize);
        // End of file or a failed read (-1) leaves an empty block, ending the loop with what was
        // copied so far.
        FBlock.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
        if (FBlock.empty()) break;
    }
    return done;
}

int64_t TBufferedFileStream::Write(const void* buffer, int64_t count)
{
    // DropBlock moves the descriptor back from the block's end to the logical position, so the
    // write lands where reads left off.
    DropBlock();
    const int64_t n = TFileStream::Write(buffer, count);
    // A failed write (-1) does not move the position.
    FBlockStart += std::max<int64_t>(n, 0);
    return n;
}

int64_t TBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t here = FBlockStart + static_cast<int64_t>(FOffset);
    if (origin != soEnd) {
        const int64_t target = origin == soBeginning ? offset : here + offset;
        // A target inside the block or at its end only moves FOffset: with a 512-byte block at
        // 4096, Seek(4100, soBeginning) sets FOffset 4, while Seek(5000, soBeginning) goes to the
        // file.
        if (target >= FBlockStart && target <= FBlockStart + static_cast<int64_t>(FBlock.size())) {
            FOffset = static_cast<size_t>(target - FBlockStart);
            return target;
        }
    }
    // soCurrent becomes an absolute seek from the logical position, since the descriptor stands at
    // the block's end.
    const int64_t position = origin == soEnd
                                 ? TFileStream::Seek(offset, soEnd)
                                 : TFileStream::Seek(origin == soBeginning ? offset : here + offset, soBeginning);
    if (position < 0) {
        // The file's position is where it was: at the end of the block.
        return position;
    }
    // After a file seek the block starts empty at the new position.
    FBlock.clear();
    FOffset = 0;
    FBlockStart = position;
    return position;
}

void TBufferedFileStream::SetSize(int64_t newSize)
{
    DropBlock();
    TFileStream::SetSize(newSize);
    // TFileStream::SetSize leaves the file at newSize; FBlockStart follows so the logical position
    // agrees.
    FBlockStart = newSize;
}

void TBufferedFileStream::DropBlock()
{
    const int64_t here = FBlockStart + static_cast<int64_t>(FOffset);
    // Seeks back only when unread bytes remain: a 512-byte block at 4096 with FOffset 100 seeks to
    // 4196, a used-up block needs no call.
    if (FOffset != FBlock.size()) TFileStream::Seek(here, soBeginning);
    FBlock.clear();
    FOffset = 0;
    FBlockStart = here;
}

// TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    const int64_t size = Size();
    // A position past the end, which Seek allows, reads nothing.
    if (count <= 0 || FPosition >= size) return 0;
    const int64_t n = std::min(count, size - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    // Rejects an end beyond INT64_MAX before growing; writing past the end grows the array, and
    // resize zero-fills any gap.
    if (FPosition > INT64_MAX - count) throw EOutOfMemory("Out of memory.");
    const int64_t end = FPosition + count;
    if (end > Size()) SetSize(end);
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : Size();
    // A result below zero or above INT64_MAX returns -1 and keeps the position; past the end is
    // allowed.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
    FPosition = base + offset;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0) throw EStreamError("Invalid stream size " + std::to_string(newSize) + ".");
    try {
        FData.resize(static_cast<size_t>(newSize));
    } catch (const std::bad_alloc&) {
        // Allocation failure and a size past the vector's limit both surface as EOutOfMemory.
        throw EOutOfMemory("Out of memory.");
    } catch (const std::length_error&) {
        throw EOutOfMemory("Out of memory.");
    }
    // Shrinking pulls a position past the new end back to it.
    FPosition = std::min(FPosition, newSize);
}

void TMemoryStream::Clear()
{
    // Swapping with an empty vector frees the storage, which clear() alone would keep.
    std::vector<uint8_t>().swap(FData);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* source)
{
    source->SetPosition(0);
    const int64_t size = source->Size();
    // Sized first so one ReadBuffer fills the array; a source shorter than its Size raises
    // EReadError.
    SetSize(size);
    source->ReadBuffer(FData.data(), size);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String& fileName)
{
    // fmShareDenyWrite takes a shared lock, so this fails as in use while an exclusive lock is
    // held, such as one taken by fmCreate.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TMemoryStream::SaveToStream(TStream* target) { target->WriteBuffer(FData.data(), Size()); }

void TMemoryStream::SaveToFile(const String& fileName)
{
    // Created if missing and emptied only after its exclusive lock is held, never through a link.
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
}
