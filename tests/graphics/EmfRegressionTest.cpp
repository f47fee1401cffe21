// Metafiles the fuzzer found to crash the player, kept as they were made:
// each is refused or drawn, never a crash.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

#include "EmfTestSupport.h"
#include "base/Streams.h"

namespace {

const String Regressions = String(__FILE__).substr(0, String(__FILE__).rfind('/')) + "/../regressions/emf";

std::vector<String> RegressionFiles()
{
    std::vector<String> names;
    if (DIR* dir = opendir(Regressions.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(EmfRegressions, EachFileIsRefusedOrDrawn)
{
    const std::vector<String> names = RegressionFiles();
    ASSERT_FALSE(names.empty()) << "no files in " << Regressions;
    for (const String& name : names) {
        SCOPED_TRACE(name);
        TMemoryStream stream;
        stream.LoadFromFile(Regressions + "/" + name);
        TMetafile metafile;
        try {
            metafile.LoadFromStream(&stream);
        } catch (const EInvalidGraphic&) {
            continue;
        }
        // As a thumbnail is drawn, and at the picture's own size where that
        // is small enough to render here.
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(120, 120);
        bitmap.Canvas()->StretchDraw(TRect{0, 0, 120, 120}, &metafile);
        bitmap.Canvas()->Draw(0, 0, &metafile);
        EXPECT_FALSE(metafile.Empty());
    }
}

}  // namespace
