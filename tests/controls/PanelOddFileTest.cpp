#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "tests/support/Deadline.h"
#include "tests/support/OddFiles.h"
#include "tests/support/TempFolder.h"

namespace {

// A panel given a pipe, socket, device or broken link named like an image
// comes back at once: at most the open's own error, and no picture.
class PanelOddFileTest : public PanelTest, public ::testing::WithParamInterface<TOddFile> {};

TEST_P(PanelOddFileTest, LoadsNothingWithoutWaiting)
{
    const TOddFile& odd = GetParam();
    ExpectDoneWithin(20, [&] {
        TempFolder folder;
        const String made = MakeOddFile(folder.Path(), odd);
        if (!made.empty()) return made + "\n";
        std::string failures;
        Panel->SetImageFileName(folder / odd.Name);
        try {
            Panel->LoadGraphic();
        } catch (const EFOpenError&) {
        } catch (const Exception& e) {
            failures += "raised: " + e.Message() + "\n";
        }
        if (Surface() != nullptr && !Surface()->Empty()) failures += "a picture was drawn\n";
        return failures;
    });
}

INSTANTIATE_TEST_SUITE_P(Kinds, PanelOddFileTest, ::testing::ValuesIn(OddFiles));

}  // namespace
