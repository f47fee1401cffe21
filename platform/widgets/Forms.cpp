/*
 * Builds the Qt window of a TForm and keeps the form's client area, scroll bars and status lines
 * in step with its controls and size. TFormWindow is the frame: a vertical layout holding the menu
 * bar and a TClientScrollArea whose widget is the client area. The frame throttles repaints,
 * passes close requests to TForm::Close, reports moves and resizes, and gives keys to the form
 * through FormKeyDown. Scroll bar settings, inserted controls, menu changes and resizes all end in
 * ApplyScrollRange. It decides which scroll bars are needed, sizes the client widget and places
 * the status lines, with FUpdatingRange keeping it from running again while under way.
 */
#include "widgets/Forms.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/Application.h"
#include "widgets/ControlWidget.h"
#include "widgets/KeyCodes.h"
#include "widgets/Menus.h"

// KeyDown is protected.
struct TFormAccess {
    static void KeyDown(TForm* form, WORD& key, TShiftState shift) { form->KeyDown(key, shift); }
};

namespace {

// Gives a key to the form; true when the form was done with it.
bool FormKeyDown(TForm* form, QKeyEvent* event)
{
    WORD key = 0;
    // A key without a virtual key code is left to Qt.
    if (!VirtualKeyOf(event->key(), key)) return false;
    TShiftState shift;
    const Qt::KeyboardModifiers keys = event->modifiers();
    if (keys & Qt::ShiftModifier) shift << ssShift;
    if (keys & Qt::AltModifier) shift << ssAlt;
    if (keys & Qt::ControlModifier) shift << ssCtrl;
    // The form's handler can set key to 0 to take the key.
    Application->CallHandler(form, [&] { TFormAccess::KeyDown(form, key, shift); });
    // A key still nonzero goes on to Qt, so the scroll area can scroll by arrows and pages.
    if (key != 0) return false;
    event->accept();
    return true;
}

}  // namespace

// The frame of a form: the menu bar above a scroll area whose widget is the
// client area.
class TFormWindow : public QWidget {
public:
    explicit TFormWindow(TForm* form) : FForm(form)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        FScrollArea = new TClientScrollArea(form);
        FScrollArea->setFrameShape(QFrame::NoFrame);
        // The client widget is sized by ApplyScrollRange, not stretched to the viewport.
        FScrollArea->setWidgetResizable(false);
        QWidget* client = NewControlWidget(form);
        // Growing with the controls placed on it repaints only what it gains.
        client->setAttribute(Qt::WA_StaticContents);
        FScrollArea->setWidget(client);
        layout->addWidget(FScrollArea);
    }

    QScrollArea* ScrollArea() const { return FScrollArea; }

protected:
    // The window paints at most once a frame: a load that pumps messages
    // for every control it adds would otherwise paint for each of them.
    // Update (TPaintNow) paints at once.
    bool event(QEvent* event) override
    {
        // For example, after a paint at 0 ms, a request at 5 ms waits 11 ms. Other requests before
        // then are swallowed, since one timer is already set. The request the timer posts at 16 ms
        // paints and restarts FSincePaint.
        if (event->type() == QEvent::UpdateRequest && !TPaintNow::Active()) {
            const qint64 wait = FrameInterval - FSincePaint.elapsed();
            if (FSincePaint.isValid() && wait > 0) {
                if (!FPaintPending) {
                    FPaintPending = true;
                    QTimer::singleShot(int(wait), this, [this] {
                        FPaintPending = false;
                        // Posted at low priority, the request is queued behind the other pending
                        // events.
                        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
                    });
                }
                return true;
            }
            FSincePaint.start();
        }
        const bool handled = QWidget::event(event);
        // ScreenChanged runs after the base handling and acts only when the pixel ratio differs.
        if (event->type() == QEvent::ScreenChangeInternal) FForm->ScreenChanged();
        return handled;
    }

    // The close box, the window manager or Close: the form decides, and hides
    // itself when it may close.
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event keeps Qt from closing the window itself. Close hides it only when
        // CloseQuery allows.
        event->ignore();
        Application->CallHandler(FForm, [this] { FForm->Close(); });
    }

    void resizeEvent(QResizeEvent*) override { Moved(); }
    void moveEvent(QMoveEvent*) override { Moved(); }

    // Keys come here when nothing in the window holds the focus.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!FormKeyDown(FForm, event)) QWidget::keyPressEvent(event);
    }

private:
    class TClientScrollArea : public QScrollArea {
    public:
        explicit TClientScrollArea(TForm* form) : FForm(form) {}

    protected:
        void resizeEvent(QResizeEvent* event) override
        {
            QScrollArea::resizeEvent(event);
            // A new viewport size may change which scroll bars are needed.
            FForm->ApplyScrollRange();
        }

        // The scroll area holds the focus; it scrolls by the keys the form
        // leaves alone.
        void keyPressEvent(QKeyEvent* event) override
        {
            if (!FormKeyDown(FForm, event)) QScrollArea::keyPressEvent(event);
        }

    private:
        TForm* FForm;
    };

    void Moved() { FForm->BoundsChangedBySystem(x(), y(), width(), height()); }

    static constexpr qint64 FrameInterval = 16;  // milliseconds

    TForm* FForm;
    QScrollArea* FScrollArea;
    QElapsedTimer FSincePaint;
    bool FPaintPending = false;
};

// ---------------------------------------------------------------- TControlScrollBar

void TControlScrollBar::SetVisible(bool visible)
{
    // An unchanged value leaves the layout alone.
    if (visible == FVisible) return;
    FVisible = visible;
    FForm->ApplyScrollRange();
}

void TControlScrollBar::SetRange(int range)
{
    if (range == FRange) return;
    FRange = range;
    FForm->ApplyScrollRange();
}

int TControlScrollBar::Position() const
{
    // Before the window exists the position reads 0.
    if (FForm->FScrollArea == nullptr) return 0;
    const QScrollBar* bar =
        FVertical ? FForm->FScrollArea->verticalScrollBar() : FForm->FScrollArea->horizontalScrollBar();
    return bar->value();
}

void TControlScrollBar::SetPosition(int position)
{
    // Before the window exists the call is ignored.
    if (FForm->FScrollArea == nullptr) return;
    QScrollBar* bar = FVertical ? FForm->FScrollArea->verticalScrollBar() : FForm->FScrollArea->horizontalScrollBar();
    bar->setValue(position);
}

bool TControlScrollBar::IsScrollBarVisible() const
{
    if (FForm->FScrollArea == nullptr) return false;
    const Qt::ScrollBarPolicy policy =
        FVertical ? FForm->FScrollArea->verticalScrollBarPolicy() : FForm->FScrollArea->horizontalScrollBarPolicy();
    // The policy is read instead of the bar's visibility. ApplyScrollRange sets AlwaysOn just when
    // the bar is needed, so this is right even before the window is laid out.
    return policy == Qt::ScrollBarAlwaysOn;
}

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner)
{
    // Both bars start out horizontal, so the vertical one is marked here.
    FVertScrollBar.FVertical = true;
    SetVisible(false);
    SetParentColor(false);
    HandleNeeded();
    SetBounds(0, 0, 320, 240);
    // PixelRatio reads FWindow, which must be set by this point.
    FPixelRatio = PixelRatio();
}

double TForm::PixelRatio() const { return FWindow->devicePixelRatioF(); }

void TForm::ScreenChanged()
{
    const double ratio = PixelRatio();
    if (ratio == FPixelRatio) return;
    FPixelRatio = ratio;
    if (OnPixelRatioChange) Application->CallHandler(this, [this] { OnPixelRatioChange(this); });
}

TForm::~TForm()
{
    // Taking the menu off puts its bar out of the frame's layout and clears the menu's pointer to
    // this form.
    if (FMenu != nullptr) SetMenu(nullptr);
    // The application no longer points at a form being destroyed.
    if (Application->FMainForm == this) {
        Application->FMainForm = nullptr;
        Application->FShowMainForm = nullptr;
    }
}

QWidget* TForm::CreateWidget()
{
    auto* window = new TFormWindow(this);
    FScrollArea = window->ScrollArea();
    FClientArea = FScrollArea->widget();
    window->setWindowTitle(QString::fromStdString(Caption()));
    FWindow = window;
    ApplyWindowFlags();
    return window;
}

QWidget* TForm::ClientWidget()
{
    // Widget creates the window when needed, which sets FClientArea.
    Widget();
    return FClientArea;
}

QWidget* TForm::ChildParentWidget(const TControl* child)
{
    ClientWidget();
    // A windowed status line goes in the frame, below the scroll area, so it does not scroll.
    return child->Align() == alBottom && child->HasWindow() ? FWindow : FClientArea;
}

bool TForm::Showing() const { return Visible() && FWindow != nullptr && FWindow->isVisible(); }

void TForm::SetClientWidth(int width)
{
    // For example, with Width 400 and FClientWidth 383 while the vertical bar shows, the bar is
    // 17. SetClientWidth(300) then sets Width 317.
    const int bar = FVertScrollBar.IsScrollBarVisible() ? Width() - FClientWidth : 0;
    SetWidth(width + bar);
}

void TForm::SetClientHeight(int height)
{
    // The same as SetClientWidth, with the menu bar's height also added back.
    const int bar = FHorzScrollBar.IsScrollBarVisible() ? Height() - MenuBarHeight() - FClientHeight : 0;
    SetHeight(height + MenuBarHeight() + bar);
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    FBorderIcons = icons;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags()
{
    if (FWindow == nullptr) return;
    // CustomizeWindowHint makes the frame show only the buttons added below.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (FBorderIcons.Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (FBorderIcons.Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (FBorderIcons.Contains(biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
    // Changing the flags hides a window; show it again if it was shown.
    const bool shown = FWindow->isVisible();
    FWindow->setWindowFlags(flags);
    if (shown) FWindow->show();
}

void TForm::SetMenu(TMainMenu* menu)
{
    if (menu == FMenu) return;
    // This needs the window to exist, since it reads the frame's layout.
    auto* layout = static_cast<QVBoxLayout*>(FWindow->layout());
    if (FMenu != nullptr) {
        layout->setMenuBar(nullptr);
        FMenu->FMenuBar->hide();
        // Without a parent the bar no longer belongs to this window.
        FMenu->FMenuBar->setParent(nullptr);
        FMenu->FForm = nullptr;
    }
    FMenu = menu;
    if (menu != nullptr) {
        // A menu is on one form at a time; it is taken off its former form first.
        if (menu->FForm != nullptr) menu->FForm->SetMenu(nullptr);
        menu->FForm = this;
        menu->FDetach = [](TForm* form) { form->SetMenu(nullptr); };
        layout->setMenuBar(menu->FMenuBar);
        menu->FMenuBar->show();
    }
    // The menu bar's height changes the room left for the client area.
    ApplyScrollRange();
}

int TForm::MenuBarHeight() const
{
    if (FMenu == nullptr) return 0;
    // The bar is measured for the form's width, at least 1 pixel.
    return FMenu->FMenuBar->heightForWidth(std::max(Width(), 1));
}

void TForm::Close()
{
    if (!CloseQuery()) return;
    Hide();
    // Closing the main form ends the application.
    if (Application->MainForm() == this) Application->Terminate();
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    // The handler may set canClose to false to keep the form open.
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::ControlsChanged() { UpdateScrollRange(); }

void TForm::Resize() { ApplyScrollRange(); }

void TForm::TextChanged()
{
    if (FWindow != nullptr) FWindow->setWindowTitle(QString::fromStdString(Caption()));
}

void TForm::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TForm::ControlInserted(TControl* control)
{
    // Only visible, unaligned controls count. The extents only grow here, so a control that
    // shrinks or goes is measured by UpdateScrollRange.
    if (control->Visible() && control->Align() == alNone) {
        FExtentRight = std::max(FExtentRight, control->Left() + control->Width());
        FExtentBottom = std::max(FExtentBottom, control->Top() + control->Height());
    }
    ApplyScrollRange();
}

void TForm::UpdateScrollRange()
{
    // While ApplyScrollRange runs, the extents are left as they are.
    if (FUpdatingRange) return;
    FExtentRight = 0;
    FExtentBottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* control = Controls(i);
        if (control->Visible() && control->Align() == alNone) {
            FExtentRight = std::max(FExtentRight, control->Left() + control->Width());
            FExtentBottom = std::max(FExtentBottom, control->Top() + control->Height());
        }
    }
    ApplyScrollRange();
}

// The client area is the window below the menu bar less the scroll bars that
// are needed; the scrolled widget spans the client area and every control
// placed on it (only the client area's width when horizontal scrolling is
// off). The scroll bars are switched explicitly so that ClientWidth and
// ClientHeight are right before the window is ever laid out.
void TForm::ApplyScrollRange()
{
    if (FScrollArea == nullptr || FUpdatingRange) return;
    FUpdatingRange = true;
    // For example, take Width 400, Height 300, bars 17 wide, right 410 and bottom 290. The
    // vertical bar is first not needed. The horizontal one is, since 410 > 400, leaving height
    // 283. Then 290 > 283, so the vertical bar comes too and width becomes 383.
    const int right = std::max(FExtentRight, FHorzScrollBar.Range());
    const int bottom = std::max(FExtentBottom, FVertScrollBar.Range());
    const int extent = FScrollArea->verticalScrollBar()->sizeHint().width();
    const int statusLines = StatusLinesHeight();
    // The bottom margin leaves room in the frame for the status lines.
    FWindow->layout()->setContentsMargins(0, 0, 0, statusLines);
    int width = Width();
    int height = Height() - MenuBarHeight() - statusLines;
    bool vertical = FVertScrollBar.Visible() && bottom > height;
    if (vertical) width -= extent;
    const bool horizontal = FHorzScrollBar.Visible() && right > width;
    if (horizontal) {
        height -= extent;
        if (!vertical && FVertScrollBar.Visible() && bottom > height) {
            vertical = true;
            width -= extent;
        }
    }
    FScrollArea->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FScrollArea->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FClientWidth = std::max(width, 0);
    FClientHeight = std::max(height, 0);
    // The client widget is always tall enough for every control. It is wider than the client area
    // only when horizontal scrolling is on.
    FClientArea->resize(horizontal ? std::max(FClientWidth, right) : FClientWidth, std::max(FClientHeight, bottom));
    // Aligned controls are placed within the new client size.
    AlignControls();
    PlaceStatusLines();
    FUpdatingRange = false;
}

int TForm::StatusLinesHeight() const
{
    int height = 0;
    for (const TControl* control : AlignedControls())
        if (control->Align() == alBottom && control->HasWindow() && control->Visible()) height += control->Height();
    return height;
}

// In the frame's coordinates, the last one added lowest.
void TForm::PlaceStatusLines()
{
    int bottom = Height();
    const std::vector<TControl*>& aligned = AlignedControls();
    // Going from the last to the first stacks the lines upward. With Height 300 and two lines of
    // 20, the last added goes at 280 and the one before it at 260.
    for (auto it = aligned.rbegin(); it != aligned.rend(); ++it) {
        TControl* control = *it;
        if (control->Align() != alBottom || !control->HasWindow() || !control->Visible()) continue;
        bottom -= control->Height();
        control->SetBounds(0, bottom, Width(), control->Height());
    }
}
