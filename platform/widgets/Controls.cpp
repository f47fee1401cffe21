/*
 * Implements the control tree: TControl holds position, visibility, colour, font and text, and
 * forwards each change to its lazily made Qt window or, for a graphic control, to the area it
 * covers in its parent. TWinControl keeps the child list plus two sub-lists, one for aligned
 * children and one for graphic children. Insertion, removal and any child's move, resize or show
 * call Realign, which runs ControlsChanged at once or, between DisableAlign and EnableAlign, once
 * at the end. Mouse presses and releases arrive from the control window through HandleMouseDown
 * and HandleMouseUp. These derive Click and DblClick and stop if a handler destroyed the control.
 */
#include "widgets/Controls.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <iterator>

#include "base/Exceptions.h"
#include "graphics/Canvas.h"
#include "widgets/Application.h"
#include "widgets/ControlWidget.h"

namespace {

// A single process-wide hook, null until SetControlDestroyedHandler sets it; a later call replaces
// the earlier handler.
void (*ControlDestroyed)(TControl* control) = nullptr;

TWinControl* ParentOrRaise(TWinControl* parent)
{
    if (parent == nullptr) throw EInvalidOperation("A graphic control without a parent has no place on the screen.");
    return parent;
}

}  // namespace

void SetControlDestroyedHandler(void (*handler)(TControl* control)) { ControlDestroyed = handler; }

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::TControl(TComponent* owner, TGraphicTag) : TComponent(owner), FGraphic(true) {}

// The hook runs while the control is still whole. Removal from the parent then clears FParent and
// realigns the parent, unless the parent itself is being destroyed. For a TWinControl, its own
// destructor has already deleted every child by the time the window is deleted here.
TControl::~TControl()
{
    if (ControlDestroyed != nullptr) ControlDestroyed(this);
    if (FParent != nullptr) FParent->RemoveControl(this);
    delete FWidget;
}

TFont* TControl::Font() const
{
    if (FFont == nullptr) {
        // The font is made only on first read. OnChange is hooked after the parent's font has been
        // copied in, so that copy triggers no notification.
        FFont = std::make_unique<TFont>();
        if (FParentFont && FParent != nullptr) {
            FTakingParentFont = true;
            FFont->Assign(FParent->Font());
            FTakingParentFont = false;
        }
        // Font() is const but must wire a callback that changes the control, hence the cast.
        auto* self = const_cast<TControl*>(this);
        FFont->SetOnChange([self](TObject*) {
            // A font change that does not come from the parent ends inheritance: SetFont, or an
            // edit through Font(), sets ParentFont to false.
            if (!self->FTakingParentFont) self->FParentFont = false;
            self->FontChanged();
        });
    }
    return FFont.get();
}

TCanvas* TControl::Canvas() const
{
    if (FCanvas == nullptr) FCanvas = std::make_unique<TCanvas>();
    return FCanvas.get();
}

QWidget* TControl::CreateWidget() { return NewControlWidget(this); }

QWidget* TControl::Widget()
{
    // Raising here makes Handle() and every Widget() user fail for graphic controls.
    if (FGraphic) throw EInvalidOperation("A graphic control has no window of its own.");
    if (FWidget == nullptr) {
        // Making the window is the point at which the application is set up and mouse watching
        // starts. This is why a control made before any window exists needs neither.
        Application->Initialize();
        WatchMouse();
        // CreateWidget is virtual; it is reached here rather than in a constructor, so a
        // subclass's override runs.
        FWidget = CreateWidget();
        if (FParent != nullptr) FWidget->setParent(FParent->ChildParentWidget(this));
        // Bounds, enabled state and visibility set before the window existed are applied to it
        // now.
        ApplyBounds();
        FWidget->setEnabled(FEnabled);
        ApplyVisibility();
    }
    return FWidget;
}

HWND TControl::Handle() { return reinterpret_cast<HWND>(Widget()); }

void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent) return;
    // The walk goes up from the new parent: if this control is among its ancestors, the move would
    // make a loop. For example, A holds B and B is then passed to A.SetParent, which raises.
    for (TControl* p = parent; p != nullptr; p = p->FParent)
        if (p == this) throw EInvalidOperation("A control cannot be its own parent.");
    if (FParent != nullptr) {
        // The old area is invalidated while FParent still points at the old parent; RemoveControl
        // then clears FParent.
        InvalidateInParent();
        FParent->RemoveControl(this);
    }
    FParent = parent;
    if (parent == nullptr) {
        // Detaching the window from its parent widget makes it hidden from the old parent's area.
        if (FWidget != nullptr) FWidget->setParent(nullptr);
        return;
    }
    if (!FGraphic) Widget()->setParent(parent->ChildParentWidget(this));
    ApplyBounds();
    ApplyVisibility();
    ParentColorChanged();
    ParentFontChanged();
    // Insertion comes last, so the parent aligns and reacts to a child whose window, bounds,
    // colour and font are already in place.
    parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Unchanged bounds return early, so setting the same bounds causes no realign and no repaint.
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    const bool resized = width != FWidth || height != FHeight;
    // The old area is invalidated here and the new one in ApplyBounds, so a moved graphic control
    // leaves no trace.
    InvalidateInParent();
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    ApplyBounds();
    // Resize runs only when the size changed; a move alone skips it.
    if (resized) Resize();
    NotifyParent();
}

// A window is placed by its frame's corner; the size is that of its inside.
void TControl::ApplyBounds()
{
    InvalidateInParent();
    if (FWidget == nullptr) return;
    if (IsTopLevel()) {
        FWidget->move(FLeft, FTop);
        FWidget->resize(FWidth, FHeight);
    } else {
        FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
    }
}

// The window already has these bounds, so nothing is pushed back to it and the parent is not told.
void TControl::BoundsChangedBySystem(int left, int top, int width, int height)
{
    const bool resized = width != FWidth || height != FHeight;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (resized) Resize();
}

TPoint TControl::ClientToScreen(const TPoint& point)
{
    // A graphic control has no window, so its offset is added and the parent converts. At (10,
    // 20), the point (3, 4) becomes the parent's (13, 24). With no parent, this raises
    // EInvalidOperation.
    if (FGraphic) return ParentOrRaise(FParent)->ClientToScreen(Point(point.X + FLeft, point.Y + FTop));
    const QPoint p = ClientWidget()->mapToGlobal(QPoint(point.X, point.Y));
    return Point(p.x(), p.y());
}

TPoint TControl::ScreenToClient(const TPoint& point)
{
    if (FGraphic) {
        const TPoint p = ParentOrRaise(FParent)->ScreenToClient(point);
        return Point(p.X - FLeft, p.Y - FTop);
    }
    const QPoint p = ClientWidget()->mapFromGlobal(QPoint(point.X, point.Y));
    return Point(p.x(), p.y());
}

void TControl::SetVisible(bool visible)
{
    if (visible == FVisible) return;
    FVisible = visible;
    ApplyVisibility();
    NotifyParent();
}

void TControl::ApplyVisibility()
{
    InvalidateInParent();
    // A window is shown only when it is Visible and either has a parent or is a form. A parentless
    // child stays hidden even when Visible is true.
    if (FWidget != nullptr) FWidget->setVisible(FVisible && (FParent != nullptr || IsTopLevel()));
}

bool TControl::Showing() const
{
    if (!FVisible) return false;
    if (FParent != nullptr) return FParent->Showing();
    return IsTopLevel() && FWidget != nullptr && FWidget->isVisible();
}

void TControl::SetEnabled(bool enabled)
{
    // The state is stored even with no window yet, and Widget() applies it when the window is
    // made.
    FEnabled = enabled;
    if (FWidget != nullptr) FWidget->setEnabled(enabled);
}

void TControl::SetAlign(TAlign align)
{
    if (align == FAlign) return;
    FAlign = align;
    if (FParent != nullptr) {
        // ChildParentWidget may depend on the child's alignment, so a change can move the window
        // into another part of the parent's frame.
        if (FWidget != nullptr && FWidget->parentWidget() != FParent->ChildParentWidget(this)) {
            FWidget->setParent(FParent->ChildParentWidget(this));
            ApplyBounds();
            ApplyVisibility();
        }
        FParent->AlignChanged(this);
    }
    NotifyParent();
}

void TControl::SetColor(TColor color)
{
    // Any explicit colour, even the current one, stops the control following its parent.
    FParentColor = false;
    if (color == FColor) return;
    FColor = color;
    ColorChanged();
}

void TControl::SetParentColor(bool parentColor)
{
    FParentColor = parentColor;
    ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    // Only a real change triggers ColorChanged, so children of a parent whose colour is set to the
    // same value do not repaint.
    if (FParentColor && FParent != nullptr && FParent->Color() != FColor) {
        FColor = FParent->Color();
        ColorChanged();
    }
}

void TControl::SetParentFont(bool parentFont)
{
    FParentFont = parentFont;
    ParentFontChanged();
}

// A font not made yet is made from the parent's when first read.
void TControl::ParentFontChanged()
{
    // With no font made yet there is nothing to update; Font() will copy the parent's font when
    // first read.
    if (!FParentFont || FParent == nullptr || FFont == nullptr) return;
    FTakingParentFont = true;
    FFont->Assign(FParent->Font());
    FTakingParentFont = false;
}

void TControl::SetText(const String& text)
{
    if (text == FText) return;
    FText = text;
    TextChanged();
}

void TControl::SetHint(const String& hint) { FHint = hint; }

void TControl::BringToFront()
{
    if (FWidget != nullptr) FWidget->raise();
}

void TControl::Invalidate()
{
    InvalidateInParent();
    // A windowed control marks its own window; a graphic one marks only its area in the parent.
    if (FWidget != nullptr) FWidget->update();
}

void TControl::Update()
{
    if (FGraphic) {
        // A graphic control paints within its parent's window, so the parent's window is the one
        // to update.
        if (FParent != nullptr) FParent->Update();
        return;
    }
    if (FWidget != nullptr && FWidget->isVisible()) {
        // While TPaintNow lives, painting caused by this repaint happens at once rather than
        // waiting for the next frame.
        const TPaintNow now;
        FWidget->repaint();
    }
}

void TControl::InvalidateInParent()
{
    // Only graphic controls with a parent that already has a window need this, and the area is
    // given in the parent's client coordinates.
    if (!FGraphic || FParent == nullptr || !FParent->HandleAllocated()) return;
    QWidget* area = FParent->ClientWidget();
    if (area->isVisible()) area->update(FLeft, FTop, FWidth, FHeight);
}

void TControl::RepaintControl()
{
    Invalidate();
    Update();
}

void TControl::PaintWith(QPainter* painter)
{
    TCanvas* canvas = Canvas();
    // The canvas draws through the painter only for the duration of Paint. It is released on both
    // the normal and the exception path, so drawing outside Paint has no painter to use.
    canvas->SetHandle(painter);
    try {
        Paint();
    } catch (...) {
        canvas->SetHandle(nullptr);
        throw;
    }
    canvas->SetHandle(nullptr);
}

void TControl::Paint() {}

void TControl::Click()
{
    if (OnClick) OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    accept = false;
    if (OnDragOver) {
        // A handler that leaves accept unchanged accepts the drag; without a handler, the drag is
        // refused.
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::EndDrag(TObject* target, int x, int y)
{
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

// A left press arms the click; the release fires it when it comes back
// inside the control. The second press of a double click fires DblClick
// instead and arms nothing, so a double click gives one Click.
// A click's handler may destroy the control; the press or release then
// goes no further.
void TControl::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y, bool dbl)
{
    // The token is copied before any handler runs, since DblClick may destroy the control and its
    // FLifetime with it.
    const std::weak_ptr<const bool> alive = FLifetime;
    if (dbl) {
        shift << ssDouble;
        // A second press arms no click. A double click therefore yields one Click from the first
        // press's release plus one DblClick.
        if (button == mbLeft) DblClick();
    } else if (button == mbLeft) {
        FClicked = true;
    }
    if (alive.expired()) return;
    MouseDown(button, shift, x, y);
}

void TControl::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    const std::weak_ptr<const bool> alive = FLifetime;
    if (button == mbLeft && FClicked) {
        FClicked = false;
        // The click fires only when the release lands inside the client area. For a control 50
        // wide, a release at x = 60 disarms the click without firing it.
        if (ClientRect().Contains(Point(x, y))) Click();
    }
    if (alive.expired()) return;
    MouseUp(button, shift, x, y);
}

void TControl::NotifyParent()
{
    if (FParent != nullptr) FParent->Realign();
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // FDestroying stops RemoveControl from realigning after each child goes. Each child's
    // destructor removes itself from FControls, which is how the loop empties it.
    FDestroying = true;
    while (!FControls.empty()) delete FControls.back();
}

TControl* TWinControl::Controls(int index) const
{
    // Any index outside 0..ControlCount() - 1 raises EListError.
    if (index < 0 || index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FControls[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* control)
{
    FControls.push_back(control);
    // Graphic children also join FGraphicControls, whose order is their paint order.
    if (!control->HasWindow()) FGraphicControls.push_back(control);
    AlignChanged(control);
    ControlInserted(control);
}

// From the back: the controls destroyed first are usually the last added.
void TWinControl::RemoveControl(TControl* control)
{
    const auto it = std::find(FControls.rbegin(), FControls.rend(), control);
    if (it == FControls.rend()) return;
    // The reverse iterator is converted to the forward position of the same element.
    // next(it).base() points at the control that it points at.
    FControls.erase(std::next(it).base());
    FAligned.erase(std::remove(FAligned.begin(), FAligned.end(), control), FAligned.end());
    FGraphicControls.erase(std::remove(FGraphicControls.begin(), FGraphicControls.end(), control),
                           FGraphicControls.end());
    // FParent is cleared here, so ~TControl does not call RemoveControl a second time.
    control->FParent = nullptr;
    if (!FDestroying) Realign();
}

void TWinControl::DisableAlign() { ++FAlignDisabled; }

void TWinControl::EnableAlign()
{
    // Calls nest. After two DisableAlign calls and one child change, the first EnableAlign only
    // counts down; the second runs ControlsChanged once. With no pending change, nothing runs.
    if (--FAlignDisabled > 0 || !FRealignPending) return;
    FRealignPending = false;
    ControlsChanged();
}

void TWinControl::Realign()
{
    if (FAlignDisabled > 0)
        FRealignPending = true;
    else
        ControlsChanged();
}

void TWinControl::AlignChanged(TControl* control)
{
    // The control is removed first, so it is never listed twice. A control re-aligned to a
    // non-none value moves to the end of the order.
    FAligned.erase(std::remove(FAligned.begin(), FAligned.end(), control), FAligned.end());
    if (control->Align() != alNone) FAligned.push_back(control);
}

void TWinControl::ControlsChanged() { AlignControls(); }

TControl* TWinControl::GraphicControlAt(const TPoint& point) const
{
    // The list is searched from the back because later graphic children are painted on top, so the
    // topmost child under the point wins.
    for (auto it = FGraphicControls.rbegin(); it != FGraphicControls.rend(); ++it)
        if ((*it)->Visible() && (*it)->BoundsRect().Contains(point)) return *it;
    return nullptr;
}

void TWinControl::PaintGraphicControls(QPainter* painter, const TRect& area)
{
    for (TControl* control : FGraphicControls) {
        const TRect bounds = control->BoundsRect();
        if (!control->Visible() || bounds.IsEmpty() || !bounds.Intersects(area)) continue;
        // Each child gets the painter moved to its corner and clipped to its size. The state is
        // restored even when Paint raises, so the next child and the parent's painting start
        // clean.
        painter->save();
        painter->translate(bounds.Left, bounds.Top);
        painter->setClipRect(0, 0, bounds.Width(), bounds.Height(), Qt::IntersectClip);
        try {
            control->PaintWith(painter);
        } catch (...) {
            painter->restore();
            throw;
        }
        painter->restore();
    }
}

void TWinControl::ControlInserted(TControl*) { ControlsChanged(); }

void TWinControl::AlignControls()
{
    // A copy: placing a control may change the list.
    const std::vector<TControl*> aligned = FAligned;
    for (TControl* control : aligned)
        if (control->Align() == alClient) control->SetBounds(0, 0, ClientWidth(), ClientHeight());
}

void TWinControl::Resize() { AlignControls(); }

void TWinControl::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(ClientRect());
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    // Each child decides for itself whether to follow; ParentFontChanged does nothing for a child
    // with ParentFont off or no font made yet.
    for (TControl* control : FControls) control->ParentFontChanged();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    for (TControl* control : FControls) control->ParentColorChanged();
}

QWidget* TWidgetAccess::Widget(TControl* control) { return control->Widget(); }
QWidget* TWidgetAccess::ClientWidget(TControl* control) { return control->ClientWidget(); }
