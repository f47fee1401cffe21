// The catalogue over a folder nobody vetted: every public test file, damaged
// copies of a sample of them, empty files, wrong extensions, a folder named
// like an image, a name that is not UTF-8 and links that lead outside. The
// build and the sync must finish, give each listed file a record or skip it,
// and leave a cache.dat that reads back whole.
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "SyncTestSupport.h"
#include "base/SysUtils.h"
#include "widgets/Forms.h"

namespace {

namespace fs = std::filesystem;

const String TestData = THUMBVIEW_TESTDATA;

bool IsImageExtension(const String& name)
{
    const String ext = LowerCase(ExtractFileExt(name));
    return ext == ".bmp" || ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".emf";
}

// The test files that their suites call good, by path below TestData, for
// the formats whose every good file the viewer reads (PNG layouts vary).
std::set<String> GoodFiles()
{
    std::set<String> good;
    std::ifstream cases(TestData + "/cases.tsv");
    String line;
    std::getline(cases, line);  // header
    while (std::getline(cases, line)) {
        std::istringstream fields(line);
        String path, format, expect;
        std::getline(fields, path, '\t');
        std::getline(fields, format, '\t');
        std::getline(fields, expect, '\t');
        if (expect == "ok" && format != "png") good.insert(path);
    }
    // A picture 1000 pixels long and 1 wide shrinks to no pixels at all.
    for (const char* sliver : {"jpeg/jd_grayscale_large.jpg", "jpeg/jd_grayscale_long.jpg"}) {
        EXPECT_TRUE(good.erase(sliver)) << sliver;
    }
    return good;
}

// A record's place in the file, for comparing two reads of it.
struct TRecordFacts {
    String FileName;
    int32_t RecordLength;
    int32_t SizeKB;
    double Modified;
    bool operator==(const TRecordFacts& o) const
    {
        return FileName == o.FileName && RecordLength == o.RecordLength && SizeKB == o.SizeKB &&
               Modified == o.Modified;
    }
};

class HostileFolderTest : public SyncTest {
protected:
    // Test file name by its flattened name in the folder.
    std::map<String, String> Originals;
    std::vector<String> ZeroLength;

    void SetUp() override
    {
        Application->Initialize();  // metafile text needs the fonts of a running application
        SyncTest::SetUp();
        MakeHostileFolder();
    }

    void Copy(const String& from, const String& name) { fs::copy_file(from, PathOf(name)); }

    void Write(const String& name, const TBytes& bytes)
    {
        std::ofstream(PathOf(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    void MakeHostileFolder()
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(TestData))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        ASSERT_GT(files.size(), 500u) << "test images missing at " << TestData;

        int sample = 0;
        for (const fs::path& file : files) {
            String name = fs::relative(file, TestData).string();
            const String relative = name;
            std::replace(name.begin(), name.end(), '/', '_');
            Copy(file.string(), name);
            Originals[name] = relative;
            if (!IsImageExtension(name) || ++sample % 9 != 0) continue;

            // Damaged copies keep the extension, so the scan lists them.
            const TBytes bytes = FileContents(file.string());
            const String ext = ExtractFileExt(name);
            const String stem = name.substr(0, name.size() - ext.size());
            for (size_t length : {size_t(8), size_t(64), bytes.size() / 2, bytes.size() - 1})
                if (length < bytes.size())
                    Write(stem + "-cut" + IntToStr(int(length)) + ext, TBytes(bytes.begin(), bytes.begin() + length));
            TBytes flipped = bytes;
            for (size_t i = 0; i < 12 && !flipped.empty(); ++i) flipped[(i * 7919 + 13) % flipped.size()] ^= 0xFF;
            Write(stem + "-flipped" + ext, flipped);
        }

        for (const String& name : {"empty.bmp", "empty.jpg", "empty.jpeg", "empty.png", "empty.emf"}) {
            Write(name, {});
            ZeroLength.push_back(name);
        }
        // Content of one format under another's extension.
        Copy(TestData + "/pngsuite/basn2c08.png", "png-content.jpg");
        Copy(TestData + "/pngsuite/basn2c08.png", "png-content.bmp");
        Copy(TestData + "/bmpsuite/g/rgb24.bmp", "bmp-content.png");
        Copy(TestData + "/bmpsuite/g/rgb24.bmp", "bmp-content.emf");
        fs::create_directory(PathOf("x.jpg"));
        Copy(TestData + "/bmpsuite/g/rgb24.bmp", "x.jpg/inside.bmp");
        Copy(TestData + "/bmpsuite/g/rgb24.bmp", "latin1-\xE9\xFF\xFE.bmp");
        fs::create_symlink(TestData + "/bmpsuite/g/rgb24.bmp", PathOf("outside-file.bmp"));
        fs::create_directory_symlink("/", PathOf("outside-folder.png"));
        fs::create_symlink("/nonexistent/picture.jpg", PathOf("dangling.jpg"));
    }

    std::vector<TRecordFacts> Facts() const
    {
        std::vector<TRecordFacts> facts;
        for (int i = 0; i < ThumbList->Count(); ++i)
            facts.push_back({Record(i)->FileName, Record(i)->RecordLength, Record(i)->SizeKB, Record(i)->Modified.Val});
        return facts;
    }

    // Each record stands for one listed file, and cache.dat holds exactly the
    // records: read again, it gives the same ones and keeps every byte.
    void ExpectCatalogueWhole()
    {
        const std::vector<String> listed = ListedNames();
        const std::set<String> listedSet(listed.begin(), listed.end());
        std::set<String> seen;
        int64_t total = 0;
        for (const TRecordFacts& record : Facts()) {
            EXPECT_TRUE(listedSet.count(record.FileName)) << record.FileName;
            EXPECT_TRUE(seen.insert(record.FileName).second) << "twice: " << record.FileName;
            total += record.RecordLength;
        }
        const int64_t size = int64_t(CacheBytes().size());
        EXPECT_EQ(total, size);

        const std::vector<TRecordFacts> before = Facts();
        LoadCache();
        EXPECT_EQ(Facts(), before);
        EXPECT_EQ(int64_t(CacheBytes().size()), size);
        CloseCacheStream(CacheStream);
    }

    std::set<String> RecordSet() const
    {
        const std::vector<String> names = RecordNames();
        return std::set<String>(names.begin(), names.end());
    }

    static long PeakMemoryKB()
    {
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }
};

TEST_F(HostileFolderTest, BuildAndSyncSurviveAndKeepTheCatalogueWhole)
{
    ASSERT_TRUE(ScanAndBuild());

    const std::set<String> built = RecordSet();
    EXPECT_FALSE(built.empty());
    ExpectCatalogueWhole();
    for (const String& name : ZeroLength) EXPECT_FALSE(built.count(name)) << name;
    EXPECT_FALSE(built.count("x.jpg"));
    EXPECT_FALSE(built.count("dangling.jpg"));
    EXPECT_TRUE(built.count("latin1-\xE9\xFF\xFE.bmp"));
    EXPECT_TRUE(built.count("outside-file.bmp"));
    const std::set<String> good = GoodFiles();
    for (const auto& [name, relative] : Originals)
        if (good.count(relative)) EXPECT_TRUE(built.count(name)) << relative << " got no record";

    // The sync path, after the folder changed under the catalogue and
    // cache.dat gained a torn record at its end.
    std::vector<String> removed, touched;
    int i = 0;
    for (const String& name : built) {
        if (fs::is_symlink(PathOf(name))) continue;  // its target is not ours to change
        if (i % 5 == 0) removed.push_back(name);
        if (i % 5 == 1) touched.push_back(name);
        ++i;
    }
    for (const String& name : removed) fs::remove(PathOf(name));
    for (const String& name : touched) SetModified(PathOf(name), BaseTime);
    {
        TBytes bytes = CacheBytes();
        bytes.insert(bytes.end(), {40, 0, 0, 0, 7, 0, 0});
        SetFileContents(CacheFileName, bytes);
    }

    Synchronise();

    const std::set<String> synced = RecordSet();
    ExpectCatalogueWhole();
    for (const String& name : removed) EXPECT_FALSE(synced.count(name)) << name;
    for (const String& name : built)
        if (std::find(removed.begin(), removed.end(), name) == removed.end())
            EXPECT_TRUE(synced.count(name)) << name << " lost its record";

    std::cout << "peak memory of the hostile sweep: " << PeakMemoryKB() / 1024 << " MiB\n";
    RecordProperty("PeakMemoryKB", std::to_string(PeakMemoryKB()));
}

}  // namespace
