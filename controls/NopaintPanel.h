#pragma once

#include "widgets/ExtCtrls.h"

// A panel whose own painting can be switched off: then only its child
// controls paint, and whatever lies beneath shows through the rest.
class TNopaintPanel : public TPanel {
public:
    explicit TNopaintPanel(TComponent* owner);

    // Under the published property's name; the base repaint operation stays
    // reachable as RepaintControl. True: paints as a TPanel. A change shows
    // from the next paint.
    bool Repaint = false;

protected:
    void Paint() override;
};

namespace NopaintPanel {
// Puts TNopaintPanel on the palette page "MyComp"; for the design
// environment only.
void Register();
}  // namespace NopaintPanel
