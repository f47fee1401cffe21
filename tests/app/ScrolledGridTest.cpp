// A grid larger than the pictures the panels keep: the pictures of panels
// far from view are let go and drawn again when scrolled to. At every scroll
// position the window must show what the panels drawn directly show.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "WindowTestSupport.h"
#include "catalogue/ThumbCache.h"
#include "controls/KeptPictures.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Jpeg.h"
#include "graphics/Picture.h"
#include "widgets/Application.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Forms.h"
#include "widgets/Grab.h"
#include "widgets/StdCtrls.h"

namespace {

const int ImageCount = static_cast<int>(KeptPictures::KeptPictureCount) + 60;

TColor ColorOf(int index) { return RGB(index * 37 % 256, index * 91 % 256, index * 53 % 256); }

bool Near(TColor a, TColor b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 12) return false;
    return true;
}

class ScrolledGridTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(40, 30);
        TJPEGImage jpeg;
        for (int i = 0; i < ImageCount; ++i) {
            bitmap.Canvas()->Brush()->SetColor(ColorOf(i));
            bitmap.Canvas()->FillRect(Rect(0, 0, 40, 30));
            jpeg.Assign(&bitmap);
            char name[32];
            std::snprintf(name, sizeof name, "img%04d.jpg", i);
            jpeg.SaveToFile(Folder / name);
        }
        // The reference: one panel of the grid's make on a window of its own.
        ReferenceForm = new TForm(nullptr);
        ReferenceForm->SetClientWidth(200);
        ReferenceForm->SetClientHeight(200);
        Reference = new TThumbPanelEx(ReferenceForm);
        Reference->SetBounds(8, 8, 120, 120);
        Reference->SetColor(clWhite);
        Reference->SetFrameColor(clBtnFace);
        Reference->Quality = sqBest;
        Reference->SetParent(ReferenceForm);
        ReferenceForm->Show();
    }

    void TearDown() override
    {
        delete ReferenceForm;
        MainWindowTest::TearDown();
    }

    // Every panel wholly in view shows its own image, as the same record
    // drawn on a panel of its own shows it.
    void ExpectViewAsDrawnDirectly(int position)
    {
        Window->VertScrollBar()->SetPosition(position);
        Application->ProcessMessages();
        const int top = Window->VertScrollBar()->Position();
        int compared = 0;
        const std::vector<TThumbPanelEx*> panels = Panels();
        for (size_t i = 0; i < panels.size(); ++i) {
            TThumbPanelEx* panel = panels[i];
            if (panel->Top() < top || panel->Top() + panel->Height() > top + Window->ClientHeight()) continue;
            SCOPED_TRACE(panel->label->Caption());
            char name[32];
            std::snprintf(name, sizeof name, "img%04zu.jpg", i);
            EXPECT_EQ(panel->label->Caption(), name);
            TBitmap shown;
            GrabControl(panel, &shown);
            EXPECT_TRUE(Near(shown.PixelColor(60, 60), ColorOf(int(i))));

            Reference->DrawCacheGraphic(static_cast<TInfoList*>(ThumbList->Items(int(i))));
            Application->ProcessMessages();
            TBitmap expected;
            GrabControl(Reference, &expected);
            ASSERT_EQ(shown.Width(), expected.Width());
            ASSERT_EQ(shown.Height(), expected.Height());
            // The picture and the frame line; what lies around the picture
            // is whatever is beneath the panel.
            const TRect picture = panel->image->BoundsRect();
            int differing = 0;
            for (int y = 0; y < shown.Height(); ++y)
                for (int x = 0; x < shown.Width(); ++x) {
                    const bool drawn = picture.Contains(Point(x, y)) || x == 0 || y == 0 || x == shown.Width() - 1 ||
                                       y == shown.Height() - 1;
                    differing += drawn && shown.PixelColor(x, y) != expected.PixelColor(x, y);
                }
            EXPECT_EQ(differing, 0);
            ++compared;
        }
        EXPECT_GE(compared, 3) << "at " << position;
    }

    TForm* ReferenceForm = nullptr;
    TThumbPanelEx* Reference = nullptr;
};

TEST_F(ScrolledGridTest, EveryPositionShowsThePanelsAsDrawnDirectly)
{
    Start();
    ChooseLoad();  // the first load makes the catalogue
    Restart();
    ChooseLoad();
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    ASSERT_EQ(static_cast<int>(Panels().size()), ImageCount);
    EXPECT_EQ(KeptPictures::Count(), KeptPictures::KeptPictureCount);
    int letGo = 0;
    for (TThumbPanelEx* panel : Panels()) letGo += panel->image->Picture()->Graphic() == nullptr;
    EXPECT_EQ(letGo, ImageCount - static_cast<int>(KeptPictures::KeptPictureCount));

    const int bottom = Panels().back()->Top() + 120;
    for (int position : {0, bottom / 2, bottom, 128 * 7 + 40, 0}) ExpectViewAsDrawnDirectly(position);
}

}  // namespace
