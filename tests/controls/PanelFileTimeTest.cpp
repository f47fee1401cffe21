#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "PanelTestSupport.h"
#include "tests/support/FileTimes.h"
#include "tests/support/InLocale.h"
#include "tests/support/TempFolder.h"

namespace {

// The panel dates a file by its full time, whatever it is: the texts of the
// table less their last three bytes, as for any file.
class PanelFileTimeTest : public PanelTest, public ::testing::WithParamInterface<TFileTimeCase> {};

TEST_P(PanelFileTimeTest, DateTextOfAnyFileTime)
{
    const TFileTimeCase& c = GetParam();
    {
        TempFolder probe(TimeHoldingParent());
        WriteFileBytes(probe / "a.png", {'x'});
        if (!SetFileTime(probe / "a.png", c.Seconds, c.Nanoseconds) ||
            !HasFileTime(probe / "a.png", c.Seconds, c.Nanoseconds))
            GTEST_SKIP() << "the file system under " << TimeHoldingParent() << " does not hold this time";
    }
    ExpectInLocale("C.UTF-8", [&] {
        setenv("TZ", c.Zone, 1);
        tzset();
        TempFolder folder(TimeHoldingParent());
        const String name = folder / "data.png";  // no PNG signature: dated, not drawn
        WriteFileBytes(name, {'x'});
        SetFileTime(name, c.Seconds, c.Nanoseconds);
        Panel->SetImageFileName(name);
        try {
            Panel->LoadGraphic();
        } catch (const Exception& e) {
            return "raised: " + e.Message() + "\n";
        }
        return Mismatch("date", Panel->ImageDate(), c.PanelText);
    });
}

INSTANTIATE_TEST_SUITE_P(Times, PanelFileTimeTest, ::testing::ValuesIn(FileTimeCases));

}  // namespace
