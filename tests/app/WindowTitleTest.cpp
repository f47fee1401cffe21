/*
 * Checks the main window's caption for folders of several names. Each case makes a folder under
 * the temporary folder, points ExecutablePath into it so the window takes that folder as its own,
 * then shows the window. The caption must equal the expected text, and no error may reach the
 * collected list.
 */
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

#include "WindowTestSupport.h"

namespace {

struct TTitleCase {
    const char* Folder;
    const char* Title;
};

// Names the case in test listings.
void PrintTo(const TTitleCase& c, std::ostream* os) { *os << c.Folder; }

class WindowTitleTest : public MainWindowTest, public ::testing::WithParamInterface<TTitleCase> {};

// The window over a folder of the given name names that folder and the
// program.
TEST_P(WindowTitleTest, NamesTheFolderShownAndTheProgram)
{
    const TTitleCase& c = GetParam();
    const String shown = Folder / c.Folder;
    ASSERT_EQ(mkdir(shown.c_str(), 0755), 0);
    // This replaces the fixture's path, so the window treats `shown` as the folder it shows.
    ExecutablePath = [shown] { return shown + "/thumbview"; };
    Open();
    Window->Show();
    Application->ProcessMessages();

    EXPECT_EQ(Window->Caption(), c.Title);
    EXPECT_TRUE(Errors.empty());
}

// Cases are named by index because the folder names hold spaces and other characters that test
// names cannot take.
INSTANTIATE_TEST_SUITE_P(Folders, WindowTitleTest,
                         ::testing::Values(TTitleCase{"holiday pics", "holiday pics \xE2\x80\x94 thumbview"},
                                           TTitleCase{"Fotos \xC3\x9C"
                                                      "berblick",
                                                      "Fotos \xC3\x9C"
                                                      "berblick \xE2\x80\x94 thumbview"},
                                           TTitleCase{"a.b", "a.b \xE2\x80\x94 thumbview"}),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
