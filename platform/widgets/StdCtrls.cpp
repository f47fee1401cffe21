/*
 * Implements TLabel: a graphic control that paints its caption and, with AutoSize, resizes to the
 * text measured on a scratch canvas.
 */
#include "widgets/StdCtrls.h"

#include "graphics/Canvas.h"

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 65, 17); }

void TLabel::SetAutoSize(bool autoSize)
{
    FAutoSize = autoSize;
    AdjustSize();
}

void TLabel::SetTransparent(bool transparent)
{
    FTransparent = transparent;
    Invalidate();
}

void TLabel::SetParent(TWinControl* parent)
{
    // Sizing waits for a parent, so getting one is when a label first measures.
    TControl::SetParent(parent);
    AdjustSize();
}

void TLabel::TextChanged()
{
    AdjustSize();
    Invalidate();
}

void TLabel::FontChanged()
{
    AdjustSize();
    Invalidate();
}

// Measured only once the label can be shown: labels that only carry a text
// cost no font work.
void TLabel::AdjustSize()
{
    if (!FAutoSize || Parent() == nullptr) return;
    TCanvas measure;
    measure.SetFont(Font());
    // An empty caption is measured as a space, so it keeps a line's height.
    const String text = Caption().empty() ? String(" ") : Caption();
    SetBounds(Left(), Top(), measure.TextWidth(text), measure.TextHeight(text));
}

void TLabel::Paint()
{
    TCanvas* canvas = Canvas();
    if (!FTransparent) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(ClientRect());
    }
    canvas->SetFont(Font());
    // bsClear lets the text draw without a background of its own.
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(ClientRect(), 0, 0, Caption());
}
