#pragma once

#include "widgets/Controls.h"

// A line of text in the control's font. With AutoSize (the default) the label
// takes the size of its caption whenever the caption or the font changes;
// an empty caption still takes the height of a line. A label without a
// parent is never shown.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize);
    // A transparent label paints only its text over what lies beneath it.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool transparent);

    void SetParent(TWinControl* parent) override;

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;

private:
    void AdjustSize();

    bool FAutoSize = true;
    bool FTransparent = false;
};
