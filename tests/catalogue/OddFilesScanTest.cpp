#include <algorithm>

#include "SyncTestSupport.h"
#include "catalogue/ThumbnailMaker.h"
#include "tests/support/Deadline.h"
#include "tests/support/OddFiles.h"
#include "widgets/Application.h"
#include "widgets/StdCtrls.h"

namespace {

// Pipes, sockets, devices and broken links named like images, beside a good
// image and a link to it: every load finishes, and only the two regular
// files get records.
class OddFilesScanTest : public SyncTest {
protected:
    // Makes the odd files and the good ones; what failed, or empty.
    String MakeFolder()
    {
        WriteImage(PathOf("good.bmp"), TImageKind::Bmp);
        if (symlink("good.bmp", PathOf("link.bmp").c_str()) != 0) return "symlink link.bmp";
        for (const TOddFile& odd : OddFiles) {
            const String made = MakeOddFile(Folder, odd);
            if (!made.empty()) return made;
        }
        return String();
    }

    // Lists the odd names too, as if each had turned odd after the scan.
    void ListOddNamesToo()
    {
        for (const TOddFile& odd : OddFiles) {
            auto* label = new TLabel(Application);
            label->SetCaption(DateTimeToStr(EncodeDate(2021, 6, 1)));
            FolderFiles->AddObject(odd.Name, label);
        }
    }

    const std::vector<String> Regular = {"good.bmp", "link.bmp"};
};

TEST_F(OddFilesScanTest, OnlyRegularFilesAreListedAndRecorded)
{
    ExpectDoneWithin(20, [&] {
        std::string failures;
        auto expectRegular = [&](const char* what, std::vector<String> names) {
            std::sort(names.begin(), names.end());
            if (names != Regular) {
                failures += String(what) + ":";
                for (const String& name : names) failures += " " + name;
                failures += "\n";
            }
        };
        const String made = MakeFolder();
        if (!made.empty()) return made + "\n";
        try {
            ScanFolder(Folder);
            expectRegular("listed", ListedNames());
            BuildCache();
            expectRegular("built", CachedNames());

            WriteFileBytes(CacheFileName, {});
            Synchronise();
            expectRegular("appended", CachedNames());

            ScanFolder(Folder);
            ListOddNamesToo();
            BuildCache();
            expectRegular("built from odd names", CachedNames());

            WriteFileBytes(CacheFileName, {});
            LoadCache();
            ScanFolder(Folder);
            ListOddNamesToo();
            AppendNewFiles();
            expectRegular("appended from odd names", CachedNames());
        } catch (const Exception& e) {
            failures += "raised: " + e.Message() + "\n";
        }
        TearDown();  // this process ends here
        return failures;
    });
}

// The maker and the PNG signature test refuse each odd file with the open's
// own error, at once.
TEST_F(OddFilesScanTest, MakerAndSignatureTestRefuseEachOddFile)
{
    ExpectDoneWithin(20, [&] {
        std::string failures;
        const String made = MakeFolder();
        if (!made.empty()) return made + "\n";
        TThumbnailMaker maker(ThumbSize);
        for (const TOddFile& odd : OddFiles) {
            const String path = PathOf(odd.Name);
            try {
                maker.Make(path);
                failures += String(odd.Name) + ": the maker made a thumbnail\n";
            } catch (const EFOpenError&) {
            } catch (const Exception& e) {
                failures += String(odd.Name) + ": the maker raised " + e.Message() + "\n";
            }
            try {
                TPNGImage().IsFileType(path);
                failures += String(odd.Name) + ": IsFileType opened it\n";
            } catch (const EFOpenError&) {
            } catch (const Exception& e) {
                failures += String(odd.Name) + ": IsFileType raised " + e.Message() + "\n";
            }
        }
        TearDown();  // this process ends here
        return failures;
    });
}

}  // namespace
