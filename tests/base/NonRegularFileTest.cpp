#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "tests/support/Deadline.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OddFiles.h"
#include "tests/support/TempFolder.h"

namespace {

// A file stream is on a regular file or on nothing: every other kind of
// name is refused in every mode, at once, with a message naming it. An open
// that can write says that a link is one, wherever it leads.
class NonRegularFileTest : public ::testing::TestWithParam<TOddFile> {};

TEST_P(NonRegularFileTest, EveryOpenIsRefusedWithoutWaiting)
{
    const TOddFile& odd = GetParam();
    ExpectDoneWithin(10, [&] {
        TempFolder folder;
        const String made = MakeOddFile(folder.Path(), odd);
        if (!made.empty()) return made + "\n";
        const String name = folder / odd.Name;
        std::string failures;
        struct stat st;
        const bool link = lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        auto expectRefused = [&](const char* what, bool create, bool writes, const std::function<void()>& open) {
            const char* reason = link && writes ? "It is a symbolic link." : odd.Reason;
            try {
                open();
                failures += String(what) + ": opened\n";
            } catch (const EStreamError& e) {
                const bool rightClass = create ? dynamic_cast<const EFCreateError*>(&e) != nullptr
                                               : dynamic_cast<const EFOpenError*>(&e) != nullptr;
                if (!rightClass || e.Message().find(name) == String::npos ||
                    (reason && e.Message().find(reason) == String::npos))
                    failures += String(what) + ": " + e.Message() + "\n";
            }
        };
        expectRefused("read, no sharing", false, false, [&] { TFileStream(name, fmOpenRead | fmShareCompat); });
        expectRefused("read, sharing", false, false, [&] { TFileStream(name, fmOpenRead | fmShareDenyNone); });
        expectRefused("read and write", false, true, [&] { TFileStream(name, fmOpenReadWrite | fmShareExclusive); });
        expectRefused("create", true, true, [&] { TFileStream(name, fmCreate); });
        expectRefused("memory stream", false, false, [&] { TMemoryStream().LoadFromFile(name); });
        return failures;
    });
}

INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularFileTest, ::testing::ValuesIn(OddFiles));

// A link to a regular file is that file.
TEST(RegularFileLink, OpensAndReadsItsTarget)
{
    TempFolder folder;
    WriteFileBytes(folder / "real.bmp", "bytes");
    ASSERT_EQ(symlink("real.bmp", (folder / "link.bmp").c_str()), 0);
    TFileStream stream(folder / "link.bmp", fmOpenRead | fmShareCompat);
    char buffer[5];
    stream.ReadBuffer(buffer, 5);
    EXPECT_EQ(String(buffer, 5), "bytes");
}

}  // namespace
