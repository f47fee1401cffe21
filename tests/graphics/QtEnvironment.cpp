#include <QGuiApplication>
#include <gtest/gtest.h>

// Fonts need a running QGuiApplication; one for the whole test program.
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { FApplication = new QGuiApplication(FArgc, FArgv); }
    void TearDown() override { delete FApplication; }

private:
    int FArgc = 1;
    char FName[20] = "graphics_core_tests";
    char* FArgv[2] = {FName, nullptr};
    QGuiApplication* FApplication = nullptr;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
