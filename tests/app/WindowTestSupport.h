#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

#include "app/Unit1.h"
#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/Lists.h"
#include "base/SysUtils.h"
#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "tests/support/FileTimes.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempFolder.h"
#include "widgets/Application.h"
#include "widgets/Forms.h"
#include "widgets/Menus.h"
#include "widgets/Simulate.h"

// A 40 x 30 image of one colour, in the format its extension names, dated
// `second` seconds after a fixed time.
inline void WriteSolidImage(const String& path, TColor color, int second)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(40, 30);
    bitmap.Canvas()->Brush()->SetColor(color);
    bitmap.Canvas()->FillRect(Rect(0, 0, 40, 30));
    SaveImage(&bitmap, path);
    SetModified(path, 1600000000 + second);
}

// Runs the message loop until `done` holds or a long while passes.
inline bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Application->ProcessMessages();
        usleep(5000);
    }
    return true;
}

// The window of a program that lives in a temporary folder. Errors that
// leave its handlers are collected instead of shown; the current directory,
// which loads change, comes back afterwards.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ExecutablePath = [this] { return Folder / "thumbview"; };
        Application->OnException = [this](TObject*, Exception& e) { Errors.push_back(e.Message()); };
        AbortLoad = false;
        SavedDir = GetCurrentDir();
    }

    void TearDown() override
    {
        CloseWindow();
        Application->OnException = nullptr;
        SetCurrentDir(SavedDir);
    }

    void Open() { Window = new TForm1(Application); }

    void CloseWindow()
    {
        if (Window == nullptr) return;
        Window->Close();
        delete Window;
        Window = nullptr;
    }

    // The program started over the folder, its window on the screen.
    void Start()
    {
        Open();
        Window->Show();
        Application->ProcessMessages();
    }

    // A second run of the program over the same folder.
    void Restart()
    {
        CloseWindow();
        Start();
    }

    void ChooseLoad() { SimulateChooseMenuItem(Window->Load1); }

    // The grid's panels, in their order.
    std::vector<TThumbPanelEx*> Panels() const
    {
        std::vector<TThumbPanelEx*> panels;
        for (int i = 0; i < Window->PanelList->Count(); ++i)
            panels.push_back(static_cast<TThumbPanelEx*>(Window->PanelList->Items(i)));
        return panels;
    }

    String CacheFile() const { return Folder / "cache.dat"; }

    TempFolder Folder;
    TForm1* Window = nullptr;
    std::vector<String> Errors;
    String SavedDir;
};
