/*
 * Paints two basic controls. TPanel fills its client area inside up to two bevels, the outer one
 * first, each shrinking the rectangle left for the next, and centres its caption over the result.
 * Its bevel setters repaint only when the value really changes. TImage owns a TPicture whose
 * change notification repaints the control. When asked for a canvas, it first makes a bitmap sized
 * to the control times the pixel ratio if the picture is empty. When painting, it stretches a
 * bitmap whose ratio is not 1 back to the control's size.
 */
#include "widgets/ExtCtrls.h"

#include <cmath>

#include "base/Exceptions.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Graphic.h"
#include "graphics/Picture.h"

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* owner) : TWinControl(owner)
{
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
    HandleNeeded();
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
    if (bevel == FBevelOuter) return;
    FBevelOuter = bevel;
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut bevel)
{
    if (bevel == FBevelInner) return;
    FBevelInner = bevel;
    Invalidate();
}

void TPanel::SetBevelWidth(int width)
{
    // Widths below 1 become 1, so a bevel other than bvNone always draws at least one ring.
    if (width < 1) width = 1;
    if (width == FBevelWidth) return;
    FBevelWidth = width;
    Invalidate();
}

// A raised bevel is light on its top and left edges and dark on its bottom
// and right ones, a lowered bevel the other way round; bvSpace takes the
// room in the panel's colour. rect shrinks by the bevel's width.
void TPanel::DrawBevel(TRect& rect, TBevelCut cut)
{
    if (cut == bvNone) return;
    TColor light = clBtnHighlight;
    TColor dark = clBtnShadow;
    if (cut == bvLowered)
        std::swap(light, dark);
    else if (cut == bvSpace)
        light = dark = Color();
    TBrush* brush = TControl::Canvas()->Brush();
    brush->SetStyle(bsSolid);
    // Each pass paints one ring of one-pixel edges and shrinks rect by one on every side. An
    // emptied rect stops the loop early: width 3 on a rect 4 pixels high stops after two rings.
    for (int i = 0; i < FBevelWidth && !rect.IsEmpty(); ++i) {
        brush->SetColor(light);
        TControl::Canvas()->FillRect(Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1));
        TControl::Canvas()->FillRect(Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom));
        brush->SetColor(dark);
        TControl::Canvas()->FillRect(Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
        // Starting at Top + 1 leaves the top-right corner pixel in the light colour painted by the
        // top edge.
        TControl::Canvas()->FillRect(Rect(rect.Right - 1, rect.Top + 1, rect.Right, rect.Bottom));
        rect = Rect(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
    }
}

void TPanel::Paint()
{
    TCanvas* canvas = TControl::Canvas();
    TRect rect = ClientRect();
    DrawBevel(rect, FBevelOuter);
    DrawBevel(rect, FBevelInner);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(rect);
    if (Caption().empty()) return;
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsClear);
    // Centred on the whole control rather than on the rect inside the bevels; the bevels shrink
    // each side equally, so both centres match.
    const int x = (Width() - canvas->TextWidth(Caption())) / 2;
    const int y = (Height() - canvas->TextHeight(Caption())) / 2;
    canvas->TextOut(x, y, Caption());
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(new TPicture)
{
    SetBounds(0, 0, 105, 105);
    FPicture->SetOnChange([this](TObject*) { Invalidate(); });
}

TImage::~TImage() { delete FPicture; }

void TImage::SetPicture(TPicture* picture) { FPicture->Assign(picture); }

TCanvas* TImage::Canvas()
{
    if (FPicture->Graphic() == nullptr) {
        TBitmap* bitmap = FPicture->Bitmap();
        bitmap->SetPixelFormat(pf24bit);
        // At ratio 2 a 100 x 50 control gets a 200 x 100 bitmap; lround turns fractional sizes
        // into whole pixels.
        bitmap->SetSize(static_cast<int>(std::lround(Width() * FPixelRatio)),
                        static_cast<int>(std::lround(Height() * FPixelRatio)));
        bitmap->SetPixelRatio(FPixelRatio);
    }
    auto* bitmap = dynamic_cast<TBitmap*>(FPicture->Graphic());
    if (bitmap == nullptr) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return bitmap->Canvas();
}

void TImage::Paint()
{
    TGraphic* graphic = FPicture->Graphic();
    if (graphic == nullptr) return;
    const auto* bitmap = dynamic_cast<const TBitmap*>(graphic);
    // Any other graphic, or a bitmap of ratio 1, is drawn at its natural size from the corner.
    if (bitmap != nullptr && bitmap->PixelRatio() != 1)
        TControl::Canvas()->StretchDraw(Rect(0, 0, Width(), Height()), graphic);
    else
        TControl::Canvas()->Draw(0, 0, graphic);
}
