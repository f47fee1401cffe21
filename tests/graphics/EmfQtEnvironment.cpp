/*
 * Registers a googletest global environment that creates a QGuiApplication before the first test,
 * unless one already exists, and destroys it after the last test.
 */
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Text needs a running application for its fonts.
class TQtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (!QGuiApplication::instance()) FApp = std::make_unique<QGuiApplication>(FArgc, FArgv);
    }
    void TearDown() override { FApp.reset(); }

private:
    // Argument count and storage are members, so they stay valid for as long as the application
    // object that was given them.
    int FArgc = 1;
    char FName[16] = "emf_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QGuiApplication> FApp;
};

const testing::Environment* const Environment = testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
