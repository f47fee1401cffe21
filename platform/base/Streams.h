#pragma once

#include <vector>

#include "base/Types.h"

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Byte streams. Read and Write return the number of bytes moved, which may be
// less than asked; ReadBuffer and WriteBuffer move all of them or raise
// EReadError / EWriteError.
class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source's position; a count of 0 (or less)
    // copies the whole source from its beginning. Returns the bytes copied.
    int64_t CopyFrom(TStream* source, int64_t count);

    int64_t Position();
    void SetPosition(int64_t position);
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize) = 0;

protected:
    // Text of the last failed Read or Write, for the error message.
    virtual String LastErrorText() const { return String(); }
};

// Open modes: one access mode combined with one share mode, and fmNoFollow
// where wanted; or fmCreate, or fmCreateNew.
enum : unsigned short {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmNoFollow = 0x0100,
    fmCreateNew = 0xFFFE,
    fmCreate = 0xFFFF,
};

// A stream on an open regular file. Anything else (a folder, pipe, socket or
// device, or a link to one) is refused without waiting on it. fmShareCompat
// and fmShareExclusive grant no sharing: the open takes an exclusive lock,
// and any other open of the same file that asks for one, in this process or
// another, fails while it lasts. fmCreate creates the file, or empties it
// once the lock is held; fmCreateNew creates a file that must not exist yet,
// not even as a link. An open that can write never follows a symbolic link
// at the end of the name, so that nothing is written to a file the link
// points to; fmNoFollow refuses such a link to a read-only open too.
class TFileStream : public TStream {
public:
    TFileStream(const String& fileName, unsigned short mode);  // EFOpenError, EFCreateError
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // The file's size, asked of the file system: the position stays, and so
    // does a block read ahead.
    int64_t Size() override;
    // Cuts or extends the file; the position moves to the new end.
    void SetSize(int64_t newSize) override;  // EWriteError
    // Returns once everything written has reached the disk.
    void Flush();  // EWriteError

    int Handle() const { return FHandle; }
    const String& FileName() const { return FFileName; }

protected:
    String LastErrorText() const override { return FLastError; }

private:
    String FFileName;
    int FHandle = -1;
    String FLastError;
};

// A file stream that reads ahead in blocks, for reading many small fields
// one after another without a system call for each. Seeking within what was
// read ahead costs nothing; writing and resizing go to the file at the
// stream's position.
class TBufferedFileStream : public TFileStream {
public:
    using TFileStream::TFileStream;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

private:
    static constexpr int64_t BlockSize = 64 * 1024;

    // Moves the file's own position to the stream's and empties the block.
    void DropBlock();
    // The block starts at FBlockStart in the file, which stands at its end;
    // the stream is FOffset bytes into it.
    std::vector<uint8_t> FBlock;
    int64_t FBlockStart = 0;
    size_t FOffset = 0;
};

// A stream in memory.
class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t newSize) override;  // EOutOfMemory

    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    void Clear();
    // Replaces the contents with the whole source / file; position 0 after.
    void LoadFromStream(TStream* source);
    void LoadFromFile(const String& fileName);
    // Writes the whole contents at the target's position.
    void SaveToStream(TStream* target);
    void SaveToFile(const String& fileName);

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};
