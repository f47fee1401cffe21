// Thumbnails made on worker threads: the pipeline's order and errors, and
// builds and appends whose cache.dat does not depend on the number of workers.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

#include "SyncTestSupport.h"
#include "catalogue/NewRecords.h"
#include "catalogue/ThumbnailPipeline.h"
#include "graphics/Metafile.h"

namespace {

// Hears of each file made, as a pipeline's onMade, so that a test can wait
// for the next.
class TMadeSignal {
public:
    std::function<void()> Callback()
    {
        return [this] {
            std::lock_guard<std::mutex> lock(FLock);
            ++FMade;
            FChanged.notify_all();
        };
    }
    size_t Made()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FMade;
    }
    // Waits until more than `taken` files were made.
    void WaitBeyond(size_t taken)
    {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [&] { return FMade > taken; });
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    size_t FMade = 0;
};

// The folder's files in the scan's order, but the damaged a03.bmp.
const std::vector<String> Built = {"a00.jpg", "a01.jpg", "a02.png", "a04.jpg", "a05.emf", "a06.jpeg",
                                   "a07.png", "a08.bmp", "a09.jpg", "a10.jpg", "a11.bmp"};

// A folder of every kind of image, with a damaged file and a metafile among
// them: 0 to 11 after the scan's sorting.
class ParallelTest : public SyncTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        FSavedWorkers = ThumbnailWorkers;
        ThumbnailWorkers = GetParam();
        WriteImages({"a01.jpg", "a02.png", "a03.bmp", "a04.jpg", "a06.jpeg", "a07.png", "a08.bmp", "a09.jpg", "a10.jpg",
                     "a11.bmp"});
        WriteImage(PathOf("a00.jpg"), TImageKind::Jpeg, 1600, 1200, 7);
        SetModified(PathOf("a00.jpg"), BaseTime - 1);
        // Only the main thread plays metafiles; the class registers itself
        // for .emf from its own unit, which this program takes in here.
        const TMetafile linked;
        WriteFileBytes(PathOf("a05.emf"), HalfPaintedMetafile(40, 20));
        WriteFileBytes(PathOf("a03.bmp"), {'B', 'M', 0, 0});
    }
    void TearDown() override
    {
        ThumbnailWorkers = FSavedWorkers;
        ScreenThumbSize = 0;
        SyncTest::TearDown();
    }

    std::vector<String> FolderPaths()
    {
        std::vector<String> paths;
        for (int i = 0; i < 12; ++i) paths.push_back(PathOf(ListedNames().at(i)));
        return paths;
    }

    // What one maker on this thread makes of each file: its bytes, or its
    // error's message.
    std::vector<String> MadeOneByOne(const std::vector<String>& paths)
    {
        TThumbnailMaker maker(120);
        std::vector<String> made;
        for (const String& path : paths) made.push_back(Made([&] { return maker.Make(path); }));
        return made;
    }

    template <typename Make>
    static String Made(Make make)
    {
        try {
            const TThumbnail thumbnail = make();
            return String(thumbnail.Jpeg.begin(), thumbnail.Jpeg.end());
        } catch (const Exception& e) {
            return "error: " + e.Message();
        }
    }

    // cache.dat of a build with `workers` threads.
    TBytes BuiltWith(int workers)
    {
        ThumbnailWorkers = workers;
        EXPECT_TRUE(ScanAndBuild());
        return CacheBytes();
    }

private:
    int FSavedWorkers = 0;
};

TEST_P(ParallelTest, PipelineHandsOverInListOrder)
{
    ScanFolder(Folder);
    const std::vector<String> paths = FolderPaths();
    const std::vector<String> expected = MadeOneByOne(paths);

    TThumbnailPipeline pipeline(paths, 120, 0);
    std::vector<String> made;
    for (size_t i = 0; i < paths.size(); ++i) made.push_back(Made([&] { return pipeline.Next(); }));

    EXPECT_EQ(made, expected);
    EXPECT_EQ(made[3].rfind("error: ", 0), 0u);
}

// Leaving early (a stop or a close) drops the files made ahead and waits for
// the workers' current files only; nothing of the pipeline is used after.
TEST_P(ParallelTest, PipelineLeftEarlyLetsItsWorkersGo)
{
    ScanFolder(Folder);
    std::vector<String> paths;
    for (int round = 0; round < 8; ++round)
        for (const String& path : FolderPaths()) paths.push_back(path);

    const std::vector<String> expected = MadeOneByOne(FolderPaths());

    for (int taken : {0, 1, 5}) {
        TThumbnailPipeline pipeline(paths, 120, 0);
        for (int i = 0; i < taken; ++i)
            EXPECT_EQ(Made([&] { return pipeline.Next(); }), expected[size_t(i)]) << "file " << i;
    }
    // The workers left behind them nothing that a new pipeline would see.
    TThumbnailPipeline again(FolderPaths(), 120, 0);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Made([&] { return again.Next(); }), expected[i]) << "file " << i;
}

TEST_P(ParallelTest, BuildWritesWhatOneWorkerWrites)
{
    const TBytes one = BuiltWith(1);
    const TBytes many = BuiltWith(GetParam());

    EXPECT_EQ(many, one);
    // Each record holds what a maker on this thread makes of its file, and
    // the file's size in kilobytes rounded up.
    EXPECT_EQ(RecordNames(), Built);
    const std::vector<TRawRecord> records = ParseRecords(many);
    ASSERT_EQ(records.size(), Built.size());
    for (size_t i = 0; i < Built.size(); ++i) {
        EXPECT_EQ(records[i].Name, Built[i]);
        EXPECT_TRUE(String(records[i].Jpeg.begin(), records[i].Jpeg.end()) == MadeOneByOne({PathOf(Built[i])})[0])
            << Built[i];
        struct stat st;
        ASSERT_EQ(stat(PathOf(Built[i]).c_str(), &st), 0);
        EXPECT_EQ(records[i].SizeKB, (st.st_size + 1023) / 1024) << Built[i];
    }
    EXPECT_EQ(CachedNames(), Built);
}

// Thumbnails for a screen made on the workers with each record leave
// cache.dat as it was, and come with every record whose file is a picture.
TEST_P(ParallelTest, ScreenThumbnailsLeaveTheBuildAsItWas)
{
    const TBytes plain = BuiltWith(GetParam());
    ScreenThumbSize = 240;
    const TBytes withScreen = BuiltWith(GetParam());

    EXPECT_EQ(withScreen, plain);
    for (int i = 0; i < ThumbList->Count(); ++i) {
        const auto* record = static_cast<const TInfoList*>(ThumbList->Items(i));
        ASSERT_NE(record->ScreenJpeg, nullptr) << record->FileName;
        EXPECT_EQ(std::max(record->ScreenJpeg->Width(), record->ScreenJpeg->Height()),
                  record->FileName == "a00.jpg" ? 240 : std::max(record->Jpeg->Width(), record->Jpeg->Height()))
            << record->FileName;
    }
}

TEST_P(ParallelTest, StopEndsTheBuildRightAfterTheRecordBeingAppended)
{
    // Workers are busy with the files after the first, the damaged one
    // among them, when the stop is seen.
    AbortLoad = true;

    EXPECT_FALSE(ScanAndBuild());

    EXPECT_EQ(RecordNames(), std::vector<String>{"a00.jpg"});
    ASSERT_NE(CacheStream, nullptr);
    EXPECT_EQ(CacheStream->Position(), Record(0)->RecordLength);
    EXPECT_EQ(int64_t(CacheBytes().size()), Record(0)->RecordLength);
}

TEST_P(ParallelTest, AppendWritesWhatTheBuildWrites)
{
    const TBytes built = BuiltWith(GetParam());
    WriteFileBytes(CacheFileName, {});

    Synchronise();

    EXPECT_EQ(CacheBytes(), built);
    EXPECT_EQ(CacheStream, nullptr);
    EXPECT_EQ(CachedNames(), Built);
}

// The files of a preferred range are made before the files in order reach
// them; each file is given once, whatever its order.
TEST_P(ParallelTest, PreferredFilesAreMadeFirst)
{
    ScanFolder(Folder);
    std::vector<String> paths;
    for (int round = 0; round < 4; ++round)
        for (const String& path : FolderPaths()) paths.push_back(path);
    const std::vector<String> expected = MadeOneByOne(FolderPaths());
    TMadeSignal signal;
    TThumbnailPipeline pipeline(paths, 120, 0, signal.Callback());
    pipeline.Prefer(40, 46);
    // On a busy machine the workers may have made files in order before the
    // preference came.
    const size_t madeBefore = signal.Made();
    std::vector<size_t> order;
    while (order.size() < paths.size()) {
        signal.WaitBeyond(order.size());
        const std::optional<size_t> index = pipeline.Made();
        ASSERT_TRUE(index.has_value());
        order.push_back(*index);
        EXPECT_EQ(Made([&] { return pipeline.Take(*index); }), expected[*index % 12]) << "file " << *index;
        if (order.size() == 20) pipeline.Prefer(0, 0);
    }
    ASSERT_EQ(order.size(), paths.size());
    std::vector<size_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], i);
    // The preferred files come well before the files in order reach them,
    // past those made before the preference came: a worker may go on in
    // order while another makes a slow preferred file.
    auto position = [&](size_t file) { return size_t(std::find(order.begin(), order.end(), file) - order.begin()); };
    const size_t late = madeBefore + 20;
    if (late >= 40) return;  // the workers were ahead of the preference
    for (size_t preferred = 40; preferred < 46; ++preferred)
        EXPECT_LT(position(preferred), position(late)) << "file " << preferred;
}

// Records made in any order, those of the end first, are appended in the
// folder's order: cache.dat is byte for byte the build's.
TEST_P(ParallelTest, RecordsMadeOutOfOrderAreWrittenInOrder)
{
    const TBytes built = BuiltWith(GetParam());
    TMadeSignal signal;
    TFolderListing listing(Folder);
    listing.Complete();
    const std::unique_ptr<TNewRecords> made = StartCatalogueAnew(listing, signal.Callback());
    TNewRecords& records = *made;
    records.Prefer(8, 12);
    std::vector<size_t> order;
    while (!records.Finished()) {
        signal.WaitBeyond(order.size());
        for (const size_t index : records.TakeMade()) order.push_back(index);
        records.AppendMade();
    }
    CloseCacheStream(CacheStream);

    EXPECT_EQ(order.size(), size_t(FolderFiles->Count()));
    // One worker begins the first files, then the preferred ones.
    if (GetParam() == 1) EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
    EXPECT_TRUE(CacheBytes() == built) << "cache.dat differs from the build's";
    EXPECT_EQ(RecordNames(), Built);
    EXPECT_EQ(records.Record(3), nullptr);
}

// A thumbnail made before its file is described waits for the description
// with its record; a file found gone then gets none, though its thumbnail
// was made. cache.dat is byte for byte the build of the folder as it ends.
TEST_P(ParallelTest, RecordsWaitForTheirFilesDescription)
{
    // Enough for the gate to hold the thread with files left to describe.
    std::vector<String> more;
    for (int i = 0; i < 600; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d.bmp", i);
        more.push_back(name);
    }
    for (size_t i = 0; i < more.size(); ++i) {
        WriteImage(PathOf(more[i]), TImageKind::Bmp, 8, 8, int(i));
        SetModified(PathOf(more[i]), BaseTime + time_t(i));
    }
    TDescriptionGate gate;
    TFolderListing listing(Folder, gate.Callback());
    gate.WaitUntilHeld();
    const size_t described = listing.Described();
    TMadeSignal signal;
    const std::unique_ptr<TNewRecords> made = StartCatalogueAnew(listing, signal.Callback());
    TNewRecords& records = *made;
    records.Prefer(records.Count() - 10, records.Count());
    // Every file is made and taken in; those not described wait.
    std::vector<size_t> before;
    for (size_t seen = 0;;) {
        for (const size_t index : records.TakeMade()) before.push_back(index);
        records.AppendMade();
        if (seen == records.Count()) break;
        signal.WaitBeyond(seen);
        seen = signal.Made();
    }
    const size_t appended = records.Appended();
    const String last = records.Name(records.Count() - 1);
    unlink(PathOf(last).c_str());
    gate.Release();
    while (!records.Finished()) {
        std::this_thread::yield();
        records.TakeMade();
        records.AppendMade();
    }
    CloseCacheStream(CacheStream);
    listing.Complete();
    const TBytes bytes = CacheBytes();

    EXPECT_EQ(appended, described);
    for (const size_t index : before) EXPECT_LT(index, described);
    EXPECT_EQ(records.Record(records.Count() - 1), nullptr);
    EXPECT_EQ(size_t(FolderFiles->Count()), records.Count() - 1);
    EXPECT_TRUE(bytes == BuiltWith(GetParam())) << "cache.dat differs from the build's";
}

INSTANTIATE_TEST_SUITE_P(Workers, ParallelTest, testing::Values(1, 2, 4));

}  // namespace
