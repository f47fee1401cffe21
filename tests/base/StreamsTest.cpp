/*
 * Tests the file, memory and buffered file streams: share-mode locks within one process and across
 * processes, refusal messages, symbolic links, the create modes, short reads and failed writes,
 * size and seek rules, CopyFrom, and a script that must give the same answers from a buffered file
 * stream and from a memory stream. FileStreamTest gives each test a fresh folder holding cache.dat
 * with "hello". TryOpen maps each exception class to an OpenOutcome. Those values double as exit
 * codes, so InChild can carry an outcome back from a forked child.
 */
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/Streams.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    // Later checks that the file still reads "hello" show that a refused open did not truncate it.
    void SetUp() override { WriteFileBytes(FileName, "hello"); }

    // Runs body in a child process; its exit code.
    template <typename Body>
    static int InChild(Body body)
    {
        // _exit skips destructors and atexit handlers, so the child does not remove the parent's
        // TempFolder. The body's return value becomes the exit code and must fit in 0..255.
        const pid_t pid = fork();
        if (pid == 0) _exit(body());
        int status = 0;
        waitpid(pid, &status, 0);
        // Gives -1 when the child did not exit normally, for example when it was killed by a
        // signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempFolder Folder;
    // FileName is declared after Folder, so it is initialised after Folder exists; reversing the
    // two members would read an unconstructed Folder.
    const String FileName = Folder / "cache.dat";
};

// Small fixed values so that an outcome survives as a child's exit status.
enum OpenOutcome { Opened = 0, OpenRefused = 1, CreateRefused = 2, OtherError = 3 };

OpenOutcome TryOpen(const String& fileName, unsigned short mode)
{
    try {
        // The stream is destroyed before the function returns, so a successful open releases its
        // lock at once.
        TFileStream stream(fileName, mode);
        return Opened;
    } catch (const EFOpenError&) {
        return OpenRefused;
    } catch (const EFCreateError&) {
        return CreateRefused;
    } catch (...) {
        return OtherError;
    }
}

TEST_F(FileStreamTest, ExclusiveOpenRefusesEveryLockingOpenInThisProcess)
{
    // While this stream is held, every mode below except the deny-none read is expected to be
    // refused.
    TFileStream held(FileName, fmOpenReadWrite | fmShareCompat);
    struct TCase {
        unsigned short mode;
        OpenOutcome outcome;
    };
    const TCase cases[] = {
        {fmOpenRead, OpenRefused},
        {fmOpenReadWrite | fmShareExclusive, OpenRefused},
        {4, OpenRefused},  // read access, no sharing
        {fmOpenRead | fmShareDenyWrite, OpenRefused},
        {fmOpenWrite | fmShareDenyRead, OpenRefused},
        {fmCreate, CreateRefused},
        {fmOpenRead | fmShareDenyNone, Opened},
    };
    for (const TCase& c : cases) EXPECT_EQ(TryOpen(FileName, c.mode), c.outcome) << "mode " << c.mode;
    // Shows the refused fmCreate did not empty the file.
    EXPECT_EQ(ReadFileBytes(FileName), "hello");  // the refused create did not empty it
}

TEST_F(FileStreamTest, RefusalNamesTheFileAndTheReason)
{
    // Two plain fmOpenRead opens conflict: the second one is refused.
    TFileStream held(FileName, fmOpenRead);
    try {
        TFileStream second(FileName, fmOpenRead);
        FAIL() << "second open succeeded";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + FileName + "\". The file is in use by another program.");
    }
}

TEST_F(FileStreamTest, LockEndsWithTheStream)
{
    auto held = std::make_unique<TFileStream>(FileName, fmOpenRead);
    EXPECT_EQ(TryOpen(FileName, fmOpenReadWrite), OpenRefused);
    // Destroying the stream ends its lock, so the same open now succeeds.
    held.reset();
    EXPECT_EQ(TryOpen(FileName, fmOpenReadWrite), Opened);
}

TEST_F(FileStreamTest, ExclusiveOpenRefusesAnotherProcess)
{
    TFileStream held(FileName, fmOpenReadWrite);
    // The lock is seen from another process, and a refused create there does not truncate the
    // file.
    EXPECT_EQ(InChild([&] { return TryOpen(FileName, fmOpenRead); }), OpenRefused);
    EXPECT_EQ(InChild([&] { return TryOpen(FileName, fmCreate); }), CreateRefused);
    EXPECT_EQ(ReadFileBytes(FileName), "hello");
}

TEST_F(FileStreamTest, AnotherProcessHoldingTheFileRefusesThisOne)
{
    // ready tells the parent that the child holds the file; release tells the child to let go. The
    // parent tests only after ready has been read, so the lock is in place when it tries.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            TFileStream held(FileName, fmOpenRead);
            char c = 1;
            // Child exit codes: 0 means held and released, 4 means a pipe step failed, 3 means the
            // open raised.
            code = write(ready[1], &c, 1) == 1 && read(release[0], &c, 1) >= 0 ? 0 : 4;
        } catch (...) {
            code = 3;
        }
        _exit(code);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(TryOpen(FileName, fmOpenReadWrite), OpenRefused);
    EXPECT_EQ(TryOpen(FileName, fmCreate), CreateRefused);
    // Releasing only after the checks keeps the child's lock alive through both refused opens.
    ASSERT_EQ(write(release[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
    EXPECT_EQ(ReadFileBytes(FileName), "hello");
    // Once the child has exited, its lock is gone.
    EXPECT_EQ(TryOpen(FileName, fmOpenReadWrite), Opened);
}

TEST_F(FileStreamTest, SharingOpensDoNotConflictWithEachOther)
{
    // Two deny-none read-write opens coexist, and the byte written through a is read back through
    // b at offset 0.
    TFileStream a(FileName, fmOpenReadWrite | fmShareDenyNone);
    TFileStream b(FileName, fmOpenReadWrite | fmShareDenyNone);
    a.WriteBuffer("J", 1);
    char c = 0;
    b.ReadBuffer(&c, 1);
    EXPECT_EQ(c, 'J');

    // Two deny-write readers coexist, while an exclusive open is refused as long as they are held.
    TFileStream r1(FileName, fmOpenRead | fmShareDenyWrite);
    TFileStream r2(FileName, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(TryOpen(FileName, fmOpenReadWrite | fmShareExclusive), OpenRefused);
}

TEST_F(FileStreamTest, CreateEmptiesAnExistingFileAndMakesAMissingOne)
{
    {
        // fmCreate truncates the existing "hello" to zero bytes.
        TFileStream created(FileName, fmCreate);
        EXPECT_EQ(created.Size(), 0);
        created.WriteBuffer("ab", 2);
    }
    EXPECT_EQ(ReadFileBytes(FileName), "ab");
    const String fresh = Folder / "fresh.dat";
    {
        TFileStream created(fresh, fmCreate);
    }
    EXPECT_EQ(ReadFileBytes(fresh), "");
}

TEST_F(FileStreamTest, CreateNewMakesOnlyAFileThatIsNotThere)
{
    // fmCreateNew refuses an existing file and leaves its bytes alone.
    EXPECT_EQ(TryOpen(FileName, fmCreateNew), CreateRefused);
    EXPECT_EQ(ReadFileBytes(FileName), "hello");
    {
        TFileStream created(Folder / "fresh.dat", fmCreateNew);
        created.WriteBuffer("ab", 2);
    }
    EXPECT_EQ(ReadFileBytes(Folder / "fresh.dat"), "ab");
}

struct TLinkOpen {
    const char* Name;
    unsigned short Mode;
    OpenOutcome Refusal;
};

// Gives gtest the row's name when it prints a parameter.
void PrintTo(const TLinkOpen& c, std::ostream* os) { *os << c.Name; }

class LinkOpenTest : public FileStreamTest, public ::testing::WithParamInterface<TLinkOpen> {};

// A link at the end of the name, to a file outside the folder or to a name
// where there is none: the open is refused, saying so, and the file behind
// the link keeps its bytes or stays absent.
TEST_P(LinkOpenTest, IsRefusedAndNothingBehindTheLinkChanges)
{
    const TLinkOpen& c = GetParam();
    TempFolder outside;
    WriteFileBytes(outside / "victim.txt", "precious");
    // link.dat points at an existing file outside the folder; dangling.dat points at a name that
    // does not exist.
    ASSERT_EQ(symlink((outside / "victim.txt").c_str(), (Folder / "link.dat").c_str()), 0);
    ASSERT_EQ(symlink((outside / "absent.txt").c_str(), (Folder / "dangling.dat").c_str()), 0);
    for (const char* name : {"link.dat", "dangling.dat"}) {
        SCOPED_TRACE(name);
        try {
            TFileStream stream(Folder / name, c.Mode);
            ADD_FAILURE() << "opened through the link";
        } catch (const EStreamError& e) {
            EXPECT_EQ(dynamic_cast<const EFCreateError*>(&e) != nullptr, c.Refusal == CreateRefused);
            const String refusal = String("Cannot ") + (c.Refusal == CreateRefused ? "create" : "open") + " file \"" +
                                   (Folder / name) + "\". ";
            // fmCreateNew is expected to report "File exists." rather than the link.
            const bool exclusiveCreate = c.Mode == fmCreateNew;
            EXPECT_EQ(e.Message(), refusal + (exclusiveCreate ? "File exists." : "It is a symbolic link."));
        }
    }
    EXPECT_EQ(ReadFileBytes(outside / "victim.txt"), "precious");
    // A create through the dangling link must not bring its target into being.
    EXPECT_FALSE(FileExists(outside / "absent.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LinkOpenTest,
    ::testing::Values(TLinkOpen{"create", fmCreate, CreateRefused}, TLinkOpen{"create_new", fmCreateNew, CreateRefused},
                      TLinkOpen{"write", fmOpenWrite | fmShareCompat, OpenRefused},
                      TLinkOpen{"read_write", fmOpenReadWrite | fmShareDenyNone, OpenRefused},
                      TLinkOpen{"read_no_follow", fmOpenRead | fmShareCompat | fmNoFollow, OpenRefused}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(FileStreamTest, FoldersAndMissingFilesCannotBeOpened)
{
    // Folder / "" names the folder itself, which is refused for both open and create.
    EXPECT_EQ(TryOpen(Folder / "", fmOpenRead), OpenRefused);
    EXPECT_EQ(TryOpen(Folder / "", fmCreate), CreateRefused);
    const String missing = Folder / "missing.dat";
    try {
        TFileStream stream(missing, fmOpenRead);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory.");
    }
    try {
        TFileStream stream(Folder / "no/such/folder.dat", fmCreate);
        FAIL() << "created in a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_NE(e.Message().find("no/such/folder.dat"), String::npos);
    }
}

TEST_F(FileStreamTest, ReadBufferPastTheEndRaises)
{
    TFileStream stream(FileName, fmOpenRead);
    char buffer[8] = {};
    // Read gives a short count, 5 of 8, while ReadBuffer raises when fewer bytes are available
    // than it asked for.
    EXPECT_EQ(stream.Read(buffer, 8), 5);
    stream.SetPosition(0);
    EXPECT_THROW(stream.ReadBuffer(buffer, 6), EReadError);
    stream.SetPosition(0);
    stream.ReadBuffer(buffer, 5);
    EXPECT_EQ(String(buffer, 5), "hello");
}

// A file that may not grow past two bytes fails the rest of a write as a
// full disk would: Write stops short, WriteBuffer names the file and the
// reason. In a child, so that the size limit stays there.
TEST_F(FileStreamTest, AFailedWriteRaisesWithTheReason)
{
    const String name = Folder / "small.dat";
    const int code = InChild([&] {
        // With SIGXFSZ ignored, going past the size limit makes the write fail with EFBIG instead
        // of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 2 bytes, so the child cannot raise them back.
        const rlimit limit{2, 2};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        TFileStream stream(name, fmCreate);
        const char data[4] = {1, 2, 3, 4};
        // Four bytes are asked for, but only the first two fit under the limit.
        if (stream.Write(data, 4) != 2) return 3;
        try {
            // At position 2, nothing more can be written, so WriteBuffer must raise.
            stream.WriteBuffer(data, 4);
            return 4;
        } catch (const EWriteError& e) {
            const bool named = e.Message().find(name) != String::npos;
            const bool reason = e.Message().find("File too large") != String::npos;
            return named && reason ? 0 : 5;
        }
    });
    EXPECT_EQ(code, 0) << "2: no limit, 3: the write was not cut, 4: no error, 5: wrong message";
}

TEST_F(FileStreamTest, SetSizeCutsTheFileAndFailsOnAReadOnlyStream)
{
    {
        TFileStream stream(FileName, fmOpenReadWrite);
        // Cutting to 2 leaves the position at 2, so writing "y" then gives "hey".
        stream.SetSize(2);
        EXPECT_EQ(stream.Size(), 2);
        EXPECT_EQ(stream.Position(), 2);
        stream.WriteBuffer("y", 1);
    }
    EXPECT_EQ(ReadFileBytes(FileName), "hey");
    TFileStream readOnly(FileName, fmOpenRead);
    // SetSize on a read-only stream raises EWriteError and leaves the file unchanged.
    EXPECT_THROW(readOnly.SetSize(0), EWriteError);
    EXPECT_EQ(ReadFileBytes(FileName), "hey");
}

// Seeking behaves the same on both kinds of stream.
TEST_F(FileStreamTest, SeekOrigins)
{
    WriteFileBytes(FileName, "0123456789");
    TFileStream file(FileName, fmOpenRead);
    TMemoryStream memory;
    memory.WriteBuffer("0123456789", 10);
    for (TStream* stream : {static_cast<TStream*>(&file), static_cast<TStream*>(&memory)}) {
        EXPECT_EQ(stream->Seek(3, soBeginning), 3);
        EXPECT_EQ(stream->Seek(2, soCurrent), 5);
        EXPECT_EQ(stream->Seek(-1, soEnd), 9);
        char c = 0;
        stream->ReadBuffer(&c, 1);
        EXPECT_EQ(c, '9');
        EXPECT_EQ(stream->Size(), 10);
        EXPECT_EQ(stream->Position(), 10);  // Size leaves the position alone
        // Seeking before the start answers -1 and keeps the old position.
        EXPECT_EQ(stream->Seek(-11, soEnd), -1);
        EXPECT_EQ(stream->Position(), 10);
    }
}

class CopyFromTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Larger than one copy chunk, with a pattern that shows misplaced bytes.
        for (int i = 0; i < 200000; ++i) {
            // For example, i = 256 gives (1792 + 1) & 0xFF = 1, while i = 0 gives 0, so equal
            // offsets in different 256-byte blocks hold different bytes.
            const uint8_t b = static_cast<uint8_t>(i * 7 + i / 256);
            Source.WriteBuffer(&b, 1);
        }
    }
    TMemoryStream Source;
    TMemoryStream Target;
};

TEST_F(CopyFromTest, ZeroCopiesTheWholeSourceFromItsBeginning)
{
    // A count of 0 ignores the source position of 123 and copies all 200000 bytes from offset 0.
    Source.SetPosition(123);
    EXPECT_EQ(Target.CopyFrom(&Source, 0), 200000);
    ASSERT_EQ(Target.Size(), 200000);
    EXPECT_EQ(0, std::memcmp(Target.Memory(), Source.Memory(), 200000));
}

TEST_F(CopyFromTest, CountCopiesFromTheSourcePosition)
{
    Target.WriteBuffer("x", 1);
    Source.SetPosition(70000);
    // Copies bytes 70000..169999 after the "x", so the target ends at 100001 bytes and the source
    // stops at 170000.
    EXPECT_EQ(Target.CopyFrom(&Source, 100000), 100000);
    ASSERT_EQ(Target.Size(), 100001);
    EXPECT_EQ(0, std::memcmp(Target.Memory() + 1, Source.Memory() + 70000, 100000));
    EXPECT_EQ(Source.Position(), 170000);
}

TEST_F(CopyFromTest, MoreThanTheSourceHoldsRaises)
{
    Source.SetPosition(199990);
    // 199990 + 11 is one byte past the 200000 held.
    EXPECT_THROW(Target.CopyFrom(&Source, 11), EReadError);
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros)
{
    TMemoryStream stream;
    stream.WriteBuffer("ab", 2);
    // Seeking past the end is allowed and does not change Size; reading there gives 0 bytes.
    EXPECT_EQ(stream.Seek(5, soBeginning), 5);
    EXPECT_EQ(stream.Size(), 2);
    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    // Writing at 5 fills offsets 2..4 with zeros and makes the size 6.
    stream.WriteBuffer("c", 1);
    ASSERT_EQ(stream.Size(), 6);
    EXPECT_EQ(String(reinterpret_cast<const char*>(stream.Memory()), 6), String("ab\0\0\0c", 6));
}

TEST(MemoryStream, SetSizeKeepsThePositionInside)
{
    TMemoryStream stream;
    stream.WriteBuffer("abcdef", 6);
    // Shrinking pulls the position back to 3; growing keeps it at 3 and zero-fills the new bytes.
    stream.SetSize(3);
    EXPECT_EQ(stream.Position(), 3);
    stream.SetSize(10);
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(stream.Memory()[9], 0);
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

TEST_F(FileStreamTest, MemoryStreamFilesRoundTrip)
{
    TMemoryStream out;
    out.WriteBuffer(String("a\0b", 3).data(), 3);
    out.SaveToFile(Folder / "copy.dat");
    TMemoryStream in;
    in.WriteBuffer("stale", 5);
    // LoadFromFile replaces the stale bytes and leaves the position at 0.
    in.LoadFromFile(Folder / "copy.dat");
    EXPECT_EQ(in.Position(), 0);
    EXPECT_EQ(String(reinterpret_cast<const char*>(in.Memory()), static_cast<size_t>(in.Size())), String("a\0b", 3));
    EXPECT_THROW(in.LoadFromFile(Folder / "missing.dat"), EFOpenError);
    TFileStream held(Folder / "copy.dat", fmOpenRead);
    // While another stream holds the file with fmOpenRead, LoadFromFile is refused like any other
    // open.
    EXPECT_THROW(in.LoadFromFile(Folder / "copy.dat"), EFOpenError);
}

}  // namespace

namespace {

// One step of a script run on a buffered file stream and on a memory stream
// of the same bytes, which must answer alike.
struct TStreamStep {
    // Origin is used only by Seek steps.
    enum { Read, Seek, Write } Kind;
    int64_t Amount;  // bytes to read or write, or the offset
    TSeekOrigin Origin;
};

String PatternBytes(size_t size)
{
    String bytes(size, '\0');
    // The byte at offset i depends on both i * 7 and i / 251, so bytes read from the wrong offset
    // show up in the comparison.
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

int64_t RunStep(TStream& stream, const TStreamStep& step, String& got)
{
    switch (step.Kind) {
    case TStreamStep::Read: {
        // Only the n bytes actually read are appended; std::max guards against a negative count.
        String buffer(static_cast<size_t>(step.Amount), '\0');
        const int64_t n = stream.Read(buffer.data(), step.Amount);
        got += buffer.substr(0, static_cast<size_t>(std::max<int64_t>(n, 0)));
        return n;
    }
    case TStreamStep::Seek: return stream.Seek(step.Amount, step.Origin);
    case TStreamStep::Write: {
        // A Write step writes Amount copies of 'w' at the current position.
        const String bytes(static_cast<size_t>(step.Amount), 'w');
        return stream.Write(bytes.data(), step.Amount);
    }
    }
    return 0;
}

TEST(BufferedFileStream, AnswersAsTheBytesInMemoryDo)
{
    using S = TStreamStep;
    // 200 KiB, or 204800 bytes.
    const int64_t size = 200 * 1024;
    // The script reads across offset 65536 (20 bytes from 65530), reads past the end (50 asked at
    // 10 before the end), writes 6 bytes mid-file and then reads after them, and finishes with a
    // 131072-byte read.
    const std::vector<TStreamStep> script = {
        {S::Read, 4, soBeginning},      {S::Read, 9, soBeginning},     {S::Seek, -5, soCurrent},
        {S::Read, 70000, soBeginning},  {S::Seek, 65530, soBeginning}, {S::Read, 20, soBeginning},
        {S::Seek, 3, soBeginning},      {S::Read, 1, soBeginning},     {S::Seek, 0, soCurrent},
        {S::Seek, -10, soEnd},          {S::Read, 50, soBeginning},    {S::Read, 5, soBeginning},
        {S::Seek, 100000, soBeginning}, {S::Read, 3, soBeginning},     {S::Write, 6, soBeginning},
        {S::Read, 8, soBeginning},      {S::Seek, 99990, soBeginning}, {S::Read, 40, soBeginning},
        {S::Seek, -4, soEnd},           {S::Read, 10, soBeginning},    {S::Seek, 1000, soBeginning},
        {S::Read, 131072, soBeginning}, {S::Seek, 0, soCurrent},
    };
    TempFolder folder;
    const String fileName = folder / "data";
    WriteFileBytes(fileName, PatternBytes(size_t(size)));
    TMemoryStream memory;
    // The memory copy is loaded before the file stream opens, because a held fmShareCompat open
    // would refuse LoadFromFile.
    memory.LoadFromFile(fileName);
    TBufferedFileStream file(fileName, fmOpenReadWrite | fmShareCompat);
    String fromFile, fromMemory;
    for (size_t i = 0; i < script.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        // Each step runs on both streams, and the return values, positions and bytes read so far
        // must all match.
        EXPECT_EQ(RunStep(file, script[i], fromFile), RunStep(memory, script[i], fromMemory));
        EXPECT_EQ(file.Position(), memory.Position());
        ASSERT_EQ(fromFile, fromMemory);
    }
    // The only write in the script falls inside the file, so both sizes stay at 204800.
    EXPECT_EQ(file.Size(), memory.Size());
    // A file cut short leaves the stream at its new end.
    file.SetPosition(10);
    String ten(10, '\0');
    // Reads ten bytes first, so that the stream holds data from before the cut.
    file.Read(ten.data(), 10);
    file.SetSize(150000);
    memory.SetSize(150000);
    EXPECT_EQ(file.Position(), 150000);
    // At the new end a read gives 0 bytes.
    EXPECT_EQ(file.Read(ten.data(), 10), 0);
    file.SetPosition(0);
    String all(static_cast<size_t>(file.Size()), '\0');
    EXPECT_EQ(file.Read(all.data(), file.Size()), file.Size());
    EXPECT_EQ(all, String(reinterpret_cast<const char*>(memory.Memory()), static_cast<size_t>(memory.Size())));
    // The bytes on disk match as well, so both the 6-byte write and the cut reached the file
    // itself.
    EXPECT_EQ(ReadFileBytes(fileName), all);
}

}  // namespace
