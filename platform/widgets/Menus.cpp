/*
 * Wraps Qt menus: each TMenuItem owns a QAction for its caption, enabled state and short cut, and
 * gets a QMenu once it has items, except a main menu's root, which uses the menu bar instead. Add
 * and Remove keep the item tree and Qt's action lists in step.
 */
#include "widgets/Menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "base/Exceptions.h"
#include "widgets/Application.h"
#include "widgets/KeyCodes.h"

TShortCut ShortCut(WORD key, TShiftState shift)
{
    // For example, 'S' with ssCtrl gives 0x53 | 0x4000 = 0x4053.
    TShortCut shortCut = key;
    if (shift.Contains(ssShift)) shortCut |= scShift;
    if (shift.Contains(ssCtrl)) shortCut |= scCtrl;
    if (shift.Contains(ssAlt)) shortCut |= scAlt;
    return shortCut;
}

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner)
{
    Application->Initialize();
    FAction = new QAction();
    QObject::connect(FAction, &QAction::triggered, [this] { Application->CallHandler(this, [this] { Click(); }); });
}

// Each child's destructor removes it from FItems through Remove, so deleting the last item until
// none is left comes to an end.
TMenuItem::~TMenuItem()
{
    while (!FItems.empty()) delete FItems.back();
    if (FParent != nullptr) FParent->Remove(this);
    delete FAction;
    delete FMenu;
}

void TMenuItem::SetCaption(const String& caption)
{
    FCaption = caption;
    FAction->setText(QString::fromStdString(caption));
}

void TMenuItem::SetEnabled(bool enabled)
{
    FEnabled = enabled;
    FAction->setEnabled(enabled);
}

void TMenuItem::SetShortCut(TShortCut shortCut)
{
    FShortCut = shortCut;
    // Only the low byte is the key: 0x4053 gives 'S'; a key QtKeyOf does not know clears the short
    // cut.
    const int key = QtKeyOf(static_cast<WORD>(shortCut & 0xFF));
    if (key == 0) {
        FAction->setShortcut(QKeySequence());
        return;
    }
    int modifiers = 0;
    if (shortCut & scShift) modifiers |= Qt::SHIFT;
    if (shortCut & scCtrl) modifiers |= Qt::CTRL;
    if (shortCut & scAlt) modifiers |= Qt::ALT;
    FAction->setShortcut(QKeySequence(modifiers | key));
}

QWidget* TMenuItem::DropDown()
{
    if (FMenuBar != nullptr) return FMenuBar;
    // Made on first need; setMenu turns the action into a submenu entry.
    if (FMenu == nullptr) {
        FMenu = new QMenu();
        FAction->setMenu(FMenu);
        QObject::connect(FMenu, &QMenu::aboutToShow, [this] { Application->CallHandler(this, [this] { Click(); }); });
    }
    return FMenu;
}

void TMenuItem::Add(TMenuItem* item)
{
    // Detaching first keeps an item in one parent's list only.
    if (item->FParent != nullptr) item->FParent->Remove(item);
    FItems.push_back(item);
    item->FParent = this;
    DropDown()->addAction(item->FAction);
}

void TMenuItem::Remove(TMenuItem* item)
{
    // An item not in this list leaves everything unchanged.
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (*it == item) {
            FItems.erase(it);
            DropDown()->removeAction(item->FAction);
            item->FParent = nullptr;
            return;
        }
    }
}

TMenuItem* TMenuItem::Items(int index) const
{
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<size_t>(index)];
}

void TMenuItem::Click()
{
    if (OnClick) OnClick(this);
}

// ---------------------------------------------------------------- TMainMenu

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner)
{
    Application->Initialize();
    FMenuBar = new QMenuBar();
    // Keeps the bar a widget inside the form rather than the platform's own menu bar.
    FMenuBar->setNativeMenuBar(false);
    FItems = new TMenuItem(nullptr);
    FItems->FMenuBar = FMenuBar;
}

TMainMenu::~TMainMenu()
{
    if (FForm != nullptr) FDetach(FForm);
    delete FItems;
    delete FMenuBar;
}
