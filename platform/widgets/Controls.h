#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/Classes.h"
#include "base/Types.h"
#include "graphics/GraphicsObjects.h"
#include "widgets/WindowHandle.h"

class QPainter;
class QWidget;
class TCanvas;
class TWinControl;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// The keys and mouse buttons held during a mouse action.
class TShiftState {
public:
    TShiftState() = default;
    TShiftState(std::initializer_list<TShiftStateItem> items)
    {
        for (TShiftStateItem item : items) *this << item;
    }
    bool Contains(TShiftStateItem item) const { return (FBits & Bit(item)) != 0; }
    TShiftState& operator<<(TShiftStateItem item)
    {
        FBits |= Bit(item);
        return *this;
    }
    bool operator==(const TShiftState& o) const { return FBits == o.FBits; }
    bool operator!=(const TShiftState& o) const { return FBits != o.FBits; }

private:
    static unsigned Bit(TShiftStateItem item) { return 1u << static_cast<unsigned>(item); }
    unsigned FBits = 0;
};

// alClient fills the parent's client area and follows its size. alBottom is
// a form's status line: a windowed control across the form's bottom edge, at
// its own height, below the client area, which it does not scroll with.
enum TAlign { alNone, alClient, alBottom };

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TDragOverEvent =
    std::function<void(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TObject* sender, TObject* source, int x, int y)>;
using TEndDragEvent = std::function<void(TObject* sender, TObject* target, int x, int y)>;

// A visual control. A windowed control is shown through one window of its
// own, placed in its parent's client area; a graphic control (TGraphicControl)
// has none and is painted by its parent. A control without a parent is never
// shown. Position and size are in the parent's client coordinates.
//
// Painting: the windowing system asks for it, and the control's virtual
// Paint() draws through Canvas(), which is valid during Paint only.
// Mouse actions reach the virtual notifications (MouseDown, MouseMove,
// MouseUp, Click, DblClick); their base versions fire the On... events.
// So do the notifications of a drag (DragOver, DragDrop, EndDrag; see
// widgets/Drag.h).
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    // Moves the control into parent's client area (null takes it out).
    virtual void SetParent(TWinControl* parent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int left) { SetBounds(left, FTop, FWidth, FHeight); }
    void SetTop(int top) { SetBounds(FLeft, top, FWidth, FHeight); }
    void SetWidth(int width) { SetBounds(FLeft, FTop, width, FHeight); }
    void SetHeight(int height) { SetBounds(FLeft, FTop, FWidth, height); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    virtual int ClientWidth() const { return FWidth; }
    virtual int ClientHeight() const { return FHeight; }
    TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
    // Between the control's client coordinates and the screen's.
    TPoint ClientToScreen(const TPoint& point);
    TPoint ScreenToClient(const TPoint& point);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and so are all its parents; a form counts when it is shown.
    virtual bool Showing() const;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align);

    // The colour and the font follow the parent's until they are set.
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool parentColor);
    // Made on first use, from the parent's while ParentFont holds: a control
    // whose font nobody reads costs no font.
    TFont* Font() const;
    void SetFont(TFont* font) { Font()->Assign(font); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool parentFont);

    const String& Caption() const { return FText; }
    void SetCaption(const String& caption) { SetText(caption); }
    const String& GetText() const { return FText; }
    void SetText(const String& text);
    const String& Hint() const { return FHint; }
    void SetHint(const String& hint);

    // Puts a windowed control above its windowed siblings.
    void BringToFront();
    // Marks the control for painting at the next pass of the message loop.
    void Invalidate();
    // Paints the marked parts now.
    void Update();
    // Invalidate, then Update. (The name leaves `Repaint` free for
    // subclasses that publish a property of that name.)
    void RepaintControl();

    // Valid during Paint; outside it, drawing raises EInvalidOperation.
    TCanvas* Canvas() const;

    // The control's window, made now if it does not exist yet;
    // EInvalidOperation for a graphic control.
    HWND Handle();
    bool HandleAllocated() const { return FWidget != nullptr; }
    // False for a graphic control.
    bool HasWindow() const { return !FGraphic; }

    // Starts a drag with this control as its source: at once, or when the
    // mouse has moved DragThreshold pixels. A call while a drag runs does
    // nothing.
    void BeginDrag(bool immediate);
    // Whether this control is the source of the drag that runs now.
    bool Dragging() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

protected:
    struct TGraphicTag {};
    // A control without a window of its own.
    TControl(TComponent* owner, TGraphicTag);

    virtual void Paint();
    virtual void Click();
    virtual void DblClick();
    // x and y in the control's client coordinates.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // A drag enters, moves over or leaves the control; x and y in its client
    // coordinates. The base accepts only when OnDragOver is assigned, and then
    // as OnDragOver answers, starting from true.
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    // The drop of an accepted drag: fires OnDragDrop.
    virtual void DragDrop(TObject* source, int x, int y);
    // The end of a drag whose source is this control, after the drop or the
    // cancellation; target is the control that took the drop, or null. Fires
    // OnEndDrag.
    virtual void EndDrag(TObject* target, int x, int y);
    // After the size changed.
    virtual void Resize() {}
    // After Caption / Text changed.
    virtual void TextChanged() { Invalidate(); }
    // After the font changed, from the parent or directly.
    virtual void FontChanged() { Invalidate(); }
    virtual void ColorChanged() { Invalidate(); }

    // Makes the window: the base makes a plain one that paints through Paint
    // and passes mouse input on. Called once, not from a constructor.
    virtual QWidget* CreateWidget();
    // The window; made when first needed.
    QWidget* Widget();
    // Where children's windows go and mouse input arrives; the control's own
    // window unless a subclass builds a frame around its client area.
    virtual QWidget* ClientWidget() { return Widget(); }
    // Where the window of the given child goes: the client area unless a
    // subclass keeps some children elsewhere in its frame.
    virtual QWidget* ChildParentWidget(const TControl*) { return ClientWidget(); }
    // Forms have a window of their own instead of a place in a parent.
    virtual bool IsTopLevel() const { return false; }
    // Windowed controls make their window at construction; graphic controls
    // (images, labels) only when they get a parent.
    void HandleNeeded() { Widget(); }

    // The windowing system moved or resized the window (forms).
    void BoundsChangedBySystem(int left, int top, int width, int height);

    // Called by the parent when its colour or font changes.
    void ParentColorChanged();
    void ParentFontChanged();

    // Expires when the control is destroyed. An event handler may destroy
    // the control that calls it; nothing of the control may be touched
    // after that.
    std::weak_ptr<const bool> Lifetime() const { return FLifetime; }

private:
    friend class TWinControl;
    friend class TControlWidget;
    friend struct TWidgetAccess;
    friend struct TDragAccess;

    void ApplyBounds();
    void ApplyVisibility();
    // A graphic control's area in its parent's window needs painting.
    void InvalidateInParent();
    void PaintWith(QPainter* painter);
    void NotifyParent();
    void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y, bool dbl);
    void HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y);

    TWinControl* FParent = nullptr;
    QWidget* FWidget = nullptr;
    const bool FGraphic = false;
    mutable std::unique_ptr<TCanvas> FCanvas;
    mutable std::unique_ptr<TFont> FFont;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TAlign FAlign = alNone;
    TColor FColor = clBtnFace;
    bool FParentColor = true;
    bool FParentFont = true;
    mutable bool FTakingParentFont = false;
    bool FClicked = false;
    String FText;
    String FHint;
    std::shared_ptr<const bool> FLifetime = std::make_shared<const bool>(true);
};

// A control that holds other controls. Destroying it destroys the controls
// it holds, whoever owns them.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const;  // EListError

    // The topmost visible graphic child that holds the point, given in the
    // client coordinates; null when none does.
    TControl* GraphicControlAt(const TPoint& point) const;

    // Between these, the children's changes are gathered: the control takes
    // them in (aligns, measures its scroll range) once, at the last
    // EnableAlign, instead of at each.
    void DisableAlign();
    void EnableAlign();

protected:
    // After a child was removed, moved, resized, shown or hidden.
    virtual void ControlsChanged();
    // After a child was added; the base calls ControlsChanged.
    virtual void ControlInserted(TControl* control);
    // Places the alClient children over the client area.
    void AlignControls();
    // The children whose Align is not alNone, in the order they came.
    const std::vector<TControl*>& AlignedControls() const { return FAligned; }

    // Fills the client area with Color.
    void Paint() override;
    void Resize() override;
    void FontChanged() override;
    void ColorChanged() override;

private:
    friend class TControl;

    friend class TControlWidget;

    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void AlignChanged(TControl* control);
    // ControlsChanged, or later when alignment is disabled.
    void Realign();
    // Over the client area, in the order they were added, within `area`.
    void PaintGraphicControls(QPainter* painter, const TRect& area);

    std::vector<TControl*> FControls;
    // The aligned ones among them, so that aligning does not walk a parent
    // of thousands of children.
    std::vector<TControl*> FAligned;
    std::vector<TControl*> FGraphicControls;
    bool FDestroying = false;
    int FAlignDisabled = 0;
    bool FRealignPending = false;
};

// A control without a window of its own (an image, a label). Its parent
// paints it over the parent's own client area, after the parent and in the
// order the graphic controls were added, and passes it the mouse input over
// it; a press keeps the input of the buttons held with it until they are
// all released. Windowed siblings lie above it.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner) : TControl(owner, TGraphicTag{}) {}
};
