/*
 * Implements a progress bar drawn entirely by its own Paint. The setters keep Min <= Position <=
 * Max by clamping through SetPosition, and each change invalidates the bar for the next paint.
 */
#include "widgets/ComCtrls.h"

#include <algorithm>

#include "graphics/Canvas.h"

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 150, 16);
    // The bar's window is made at construction, as with other windowed controls.
    HandleNeeded();
}

void TProgressBar::SetMin(int min)
{
    FMin = min;
    // Raising Max along with Min keeps Min <= Max, which std::clamp in SetPosition requires. For
    // example, SetMin(150) with Max 100 gives Min 150, Max 150, and Position 150.
    FMax = std::max(FMax, min);
    SetPosition(FPosition);
    Invalidate();
}

void TProgressBar::SetMax(int max)
{
    FMax = max;
    FMin = std::min(FMin, max);
    SetPosition(FPosition);
    Invalidate();
}

void TProgressBar::SetPosition(int position)
{
    // Clamping first means out-of-range calls that land on the current position do nothing.
    position = std::clamp(position, FMin, FMax);
    if (position == FPosition) return;
    FPosition = position;
    Invalidate();
}

void TProgressBar::StepIt()
{
    int next = FPosition + FStep;
    // Only the overshoot carries over. With Min 0, Max 100, Position 95 and Step 10, next is 105,
    // which becomes 0 + 5 = 5. A larger overshoot is clamped by SetPosition.
    if (next > FMax) next = FMin + (next - FMax);
    SetPosition(next);
}

void TProgressBar::Paint()
{
    TCanvas* canvas = Canvas();
    TBrush* brush = canvas->Brush();
    brush->SetStyle(bsSolid);
    brush->SetColor(clBtnShadow);
    // A one-pixel shadow border is left around the face painted next.
    canvas->FillRect(ClientRect());
    const TRect inside = Rect(1, 1, Width() - 1, Height() - 1);
    brush->SetColor(clBtnFace);
    canvas->FillRect(inside);
    if (FMax > FMin && !inside.IsEmpty()) {
        // The width is widened to 64 bits before the multiply so large ranges do not overflow.
        // With inside width 148, Min 0, Max 100 and Position 50, filled is 148 * 50 / 100 = 74.
        const int filled = static_cast<int>(static_cast<int64_t>(inside.Width()) * (FPosition - FMin) / (FMax - FMin));
        brush->SetColor(clHighlight);
        canvas->FillRect(Rect(inside.Left, inside.Top, inside.Left + filled, inside.Bottom));
    }
}
