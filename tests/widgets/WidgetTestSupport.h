#pragma once

#include <gtest/gtest.h>
#include <vector>

#include "base/Exceptions.h"
#include "graphics/Bitmap.h"
#include "widgets/Application.h"
#include "widgets/Forms.h"
#include "widgets/Grab.h"

// A shown form of a known client size; exceptions that leave event handlers
// are collected instead of being shown in a box.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->OnException = [this](TObject* sender, Exception& e) {
            Senders.push_back(sender);
            Errors.push_back(e.Message());
        };
        Form = new TForm(nullptr);
        Form->SetClientWidth(300);
        Form->SetClientHeight(200);
        Form->Show();
        Application->ProcessMessages();
    }

    void TearDown() override
    {
        delete Form;
        Application->OnException = nullptr;
    }

    // The colour of one pixel of the control as it appears on screen.
    static TColor PixelOf(TControl* control, int x, int y)
    {
        TBitmap bitmap;
        GrabControl(control, &bitmap);
        return bitmap.PixelColor(x, y);
    }

    TForm* Form = nullptr;
    std::vector<TObject*> Senders;
    std::vector<String> Errors;
};
