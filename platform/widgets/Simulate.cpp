/*
 * Feeds Qt input events to widgets so tests can drive controls and menus. A mouse call climbs from
 * a graphic control to the nearest windowed one, shifting the point into its client, and picks the
 * deepest child under it; a press stores that widget in Grabber, which then takes every mouse
 * event until no button is held. Keys pass Qt's short cuts before the focus widget.
 */
#include "widgets/Simulate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include "base/Exceptions.h"
#include "widgets/ControlWidget.h"
#include "widgets/Forms.h"
#include "widgets/KeyCodes.h"
#include "widgets/Menus.h"

// Qt's own test library offers a key to the short cuts through this.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

// Reaches the Qt side of menu items.
struct TMenuAccess {
    static QAction* Action(TMenuItem* item) { return item->FAction; }
    static QMenu* DropDown(TMenuItem* item) { return item->FMenu; }
    static QMenuBar* MenuBar(TMenuItem* item) { return item->FMenuBar; }
};

namespace {

// The window a pressed button keeps the mouse events with.
QPointer<QWidget> Grabber;

Qt::MouseButton QtButton(TMouseButton button)
{
    switch (button) {
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    default: return Qt::LeftButton;
    }
}

Qt::MouseButtons QtButtons(TShiftState shift)
{
    Qt::MouseButtons buttons;
    if (shift.Contains(ssLeft)) buttons |= Qt::LeftButton;
    if (shift.Contains(ssRight)) buttons |= Qt::RightButton;
    if (shift.Contains(ssMiddle)) buttons |= Qt::MiddleButton;
    return buttons;
}

Qt::KeyboardModifiers QtModifiers(TShiftState shift)
{
    Qt::KeyboardModifiers keys;
    if (shift.Contains(ssShift)) keys |= Qt::ShiftModifier;
    if (shift.Contains(ssAlt)) keys |= Qt::AltModifier;
    if (shift.Contains(ssCtrl)) keys |= Qt::ControlModifier;
    return keys;
}

// The nearest control with a window of its own, from a graphic control up
// through its parents; x and y move into its client coordinates.
TControl* Windowed(TControl* control, int& x, int& y)
{
    // For example, a label at Left 10, Top 5 turns x 3, y 4 into 13, 9.
    while (!control->HasWindow()) {
        x += control->Left();
        y += control->Top();
        control = control->Parent();
        if (control == nullptr) throw EInvalidOperation("A graphic control without a parent gets no input.");
    }
    return control;
}

// The deepest window under the point, or the grabbing one.
QWidget* Target(TControl* control, int x, int y, QPoint& global)
{
    control = Windowed(control, x, y);
    QWidget* client = TWidgetAccess::ClientWidget(control);
    // Taken before the grab check; SendMouse maps it into the grabbing window's coordinates.
    global = client->mapToGlobal(QPoint(x, y));
    if (Grabber) return Grabber;
    // Null when no child is under the point, and then the client itself takes the event.
    QWidget* child = client->childAt(x, y);
    return child != nullptr ? child : client;
}

void SendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers keys)
{
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), button, buttons, keys);
    QApplication::sendEvent(target, &event);
}

void Press(TControl* control, TMouseButton button, TShiftState shift, int x, int y, QEvent::Type type)
{
    QPoint global;
    QWidget* target = Target(control, x, y, global);
    // Later moves and releases go to this widget while any button stays held.
    Grabber = target;
    // The pressed button is added to the held ones, as a press event lists the buttons down after
    // it.
    SendMouse(target, type, global, QtButton(button), QtButtons(shift) | QtButton(button), QtModifiers(shift));
}

void ClickAction(QWidget* widget, QAction* action)
{
    QRect rect;
    // Any other widget is taken to be a QMenu; the callers pass only bars and drop-downs.
    if (auto* bar = qobject_cast<QMenuBar*>(widget))
        rect = bar->actionGeometry(action);
    else
        rect = static_cast<QMenu*>(widget)->actionGeometry(action);
    // An empty rectangle means the item is not laid out, as when the form is not shown.
    if (rect.isEmpty()) throw EInvalidOperation("The menu item is not on screen.");
    const QPoint global = widget->mapToGlobal(rect.center());
    SendMouse(widget, QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    SendMouse(widget, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
}

}  // namespace

void SimulateMouseDown(TControl* control, TMouseButton button, TShiftState shift, int x, int y)
{
    Press(control, button, shift, x, y, QEvent::MouseButtonPress);
}

void SimulateMouseMove(TControl* control, TShiftState shift, int x, int y)
{
    QPoint global;
    QWidget* target = Target(control, x, y, global);
    SendMouse(target, QEvent::MouseMove, global, Qt::NoButton, QtButtons(shift), QtModifiers(shift));
}

void SimulateMouseUp(TControl* control, TMouseButton button, TShiftState shift, int x, int y)
{
    QPoint global;
    QWidget* target = Target(control, x, y, global);
    // shift lists the buttons down before the release; for example ssLeft and ssRight with mbRight
    // released leave the left held, so the grab stays.
    const Qt::MouseButtons held = QtButtons(shift) & ~QtButton(button);
    if (held == Qt::NoButton) Grabber = nullptr;
    SendMouse(target, QEvent::MouseButtonRelease, global, QtButton(button), held, QtModifiers(shift));
}

void SimulateClick(TControl* control, int x, int y)
{
    SimulateMouseDown(control, mbLeft, TShiftState(), x, y);
    // ssLeft describes the button as held before the release, which leaves none held and ends the
    // grab.
    SimulateMouseUp(control, mbLeft, TShiftState{ssLeft}, x, y);
}

void SimulateDblClick(TControl* control, int x, int y)
{
    SimulateClick(control, x, y);
    // The second press goes out as a double click and grabs again, ended by the release after it.
    Press(control, mbLeft, TShiftState(), x, y, QEvent::MouseButtonDblClick);
    SimulateMouseUp(control, mbLeft, TShiftState{ssLeft}, x, y);
}

void SimulateWheel(TControl* control, int x, int y, int delta)
{
    QPoint global;
    // Qt passes only the windowing system's own wheel events up to the
    // parents; do what it does for those.
    for (QWidget* target = Target(control, x, y, global); target != nullptr;
         target = target->isWindow() ? nullptr : target->parentWidget()) {
        QWheelEvent event(target->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Qt events start accepted, so the mark is cleared to learn whether this widget took the
        // wheel; the walk stops at the first that does, or at the top-level window.
        event.ignore();
        QApplication::sendEvent(target, &event);
        if (event.isAccepted()) return;
    }
}

void SimulateEscapeKey(TControl* control)
{
    int x = 0, y = 0;
    // Sent to the control's client widget, not to the focus widget.
    QWidget* target = TWidgetAccess::ClientWidget(Windowed(control, x, y));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void SimulateKey(TControl* control, WORD key, TShiftState shift)
{
    const int qtKey = QtKeyOf(key);
    if (qtKey == 0) throw EInvalidOperation("The key is not one the program knows.");
    int x = 0, y = 0;
    QWidget* window = TWidgetAccess::Widget(Windowed(control, x, y))->window();
    // Made active so that the window's short cuts apply and its focus widget is the target.
    QApplication::setActiveWindow(window);
    QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
    const Qt::KeyboardModifiers keys = QtModifiers(shift);
    QKeyEvent press(QEvent::KeyPress, qtKey, keys);
    // True when a short cut took the key; then the press is not sent, but the release is.
    if (!qt_sendShortcutOverrideEvent(target, press.timestamp(), qtKey, keys, QString(), false, 1))
        QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, keys);
    QApplication::sendEvent(target, &release);
}

String SimulateAnswerBox(bool yes)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) throw EInvalidOperation("No message box is open.");
    QAbstractButton* button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
    if (button == nullptr) throw EInvalidOperation("The message box has no such button.");
    // Read before the click, which closes the box.
    const String text = box->text().toStdString();
    button->click();
    return text;
}

void SimulateOpenMenu(TMenuItem* item)
{
    // Only an item whose parent is a main menu's root has a bar to be clicked in.
    TMenuItem* root = item->Parent();
    if (root == nullptr || TMenuAccess::MenuBar(root) == nullptr)
        throw EInvalidOperation("Only a menu bar's items open by a click.");
    ClickAction(TMenuAccess::MenuBar(root), TMenuAccess::Action(item));
}

void SimulateChooseMenuItem(TMenuItem* item)
{
    TMenuItem* parent = item->Parent();
    if (parent == nullptr) throw EInvalidOperation("The menu item is in no menu.");
    if (TMenuAccess::MenuBar(parent) != nullptr) {
        ClickAction(TMenuAccess::MenuBar(parent), TMenuAccess::Action(item));
        return;
    }
    // Exists, since Add made it when item joined parent.
    QMenu* dropDown = TMenuAccess::DropDown(parent);
    // A hidden drop-down is opened through its own parent first, recursively: for File > Recent >
    // a.txt, choosing a.txt chooses Recent, which opens File from the bar and clicks Recent in it.
    if (!dropDown->isVisible()) {
        if (parent->Parent() != nullptr && TMenuAccess::MenuBar(parent->Parent()) != nullptr)
            SimulateOpenMenu(parent);
        else
            SimulateChooseMenuItem(parent);
    }
    ClickAction(dropDown, TMenuAccess::Action(item));
}

// Closing the top popup makes the next one active; the loop ends when none is open.
void SimulateCloseMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// close() sends the form the close event the window manager's button would.
void SimulateWindowClose(TForm* form) { TWidgetAccess::Widget(form)->close(); }
