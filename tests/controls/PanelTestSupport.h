#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "base/Types.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Jpeg.h"
#include "graphics/Picture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "widgets/Application.h"
#include "widgets/Forms.h"
#include "widgets/Grab.h"
#include "widgets/StdCtrls.h"

// A 24-bit picture, red in its left half and blue in its right half, so
// that swapped channels or a mirrored picture show.
inline std::unique_ptr<TBitmap> RedBlueBitmap(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, width / 2, height));
    canvas->Brush()->SetColor(clBlue);
    canvas->FillRect(Rect(width / 2, 0, width, height));
    return bitmap;
}

// A JPEG picture of the given size, as a catalogue record holds one.
inline std::unique_ptr<TJPEGImage> RedBlueJpeg(int width, int height)
{
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->Assign(RedBlueBitmap(width, height).get());
    jpeg->JPEGNeeded();
    return jpeg;
}

// Within a JPEG's tolerance of a pure colour.
inline bool Near(TColor actual, TColor expected)
{
    const auto close = [](int a, int b) { return a - b < 48 && b - a < 48; };
    return close(GetRValue(actual), GetRValue(expected)) && close(GetGValue(actual), GetGValue(expected)) &&
           close(GetBValue(actual), GetBValue(expected));
}

// A shown form with one 120 x 120 thumbnail panel on it, as the main window
// makes them; exceptions that leave event handlers are collected instead of
// being shown in a box.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->OnException = [this](TObject*, Exception& e) { Errors.push_back(e.Message()); };
        Form = new TForm(nullptr);
        Form->SetClientWidth(400);
        Form->SetClientHeight(300);
        Form->SetColor(clWhite);
        Panel = new TThumbPanelEx(Form);
        Panel->SetParent(Form);
        Panel->SetBounds(8, 8, 120, 120);
        Panel->SetColor(clSilver);
        Form->Show();
        Application->ProcessMessages();
    }

    void TearDown() override
    {
        delete Form;
        Application->OnException = nullptr;
        EXPECT_TRUE(Errors.empty()) << Errors.front();
    }

    // The control as it appears on screen.
    static std::unique_ptr<TBitmap> Grab(TControl* control)
    {
        auto bitmap = std::make_unique<TBitmap>();
        GrabControl(control, bitmap.get());
        return bitmap;
    }

    // The drawing surface the panel's picture shows, or null.
    TBitmap* Surface() const { return dynamic_cast<TBitmap*>(Panel->image->Picture()->Graphic()); }

    TRect ImageBounds() const { return Panel->image->BoundsRect(); }

    TForm* Form = nullptr;
    TThumbPanelEx* Panel = nullptr;
    std::vector<String> Errors;
};
