/*
 * A panel whose Paint defers to TPanel's only while Repaint is set, together with its entry on the
 * design palette.
 */
#include "controls/NopaintPanel.h"

#include "base/DesignRegistry.h"

TNopaintPanel::TNopaintPanel(TComponent* owner) : TPanel(owner) { Repaint = false; }

void TNopaintPanel::Paint()
{
    if (Repaint) TPanel::Paint();
}

namespace NopaintPanel {

void Register()
{
    RegisterComponents("MyComp", {{"TNopaintPanel",
                                   [](TComponent* owner) -> TComponent* { return new TNopaintPanel(owner); },
                                   {{"Repaint", "bool", String("false")}}}});
}

}  // namespace NopaintPanel
