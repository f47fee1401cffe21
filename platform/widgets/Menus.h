#pragma once

#include <vector>

#include "base/Classes.h"
#include "base/Types.h"
#include "graphics/GraphicsObjects.h"
#include "widgets/Controls.h"
#include "widgets/Keys.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TForm;

// The short cut of key with the modifiers of shift (ssShift, ssCtrl, ssAlt).
TShortCut ShortCut(WORD key, TShiftState shift);

// A menu command, or a drop-down when it has items of its own. OnClick runs
// when the command is chosen, and for an item with items when its drop-down
// opens. Destroying an item destroys its items.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const String& Caption() const { return FCaption; }
    void SetCaption(const String& caption);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    // The key that runs the command while its form is active, without
    // opening the menu; the menu shows it beside the caption. 0 for none.
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut);

    // Appends item to this item's drop-down.
    void Add(TMenuItem* item);
    void Remove(TMenuItem* item);
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int index) const;  // EListError
    TMenuItem* Parent() const { return FParent; }

    // Runs OnClick.
    virtual void Click();

    TNotifyEvent OnClick;

private:
    friend class TMainMenu;
    friend struct TMenuAccess;

    QWidget* DropDown();

    String FCaption;
    bool FEnabled = true;
    TShortCut FShortCut = 0;
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;
    QAction* FAction = nullptr;
    QMenu* FMenu = nullptr;        // the drop-down, once there are items
    QMenuBar* FMenuBar = nullptr;  // instead of it, for a main menu's root
};

// A form's menu bar; its Items are the top-level drop-downs.
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;

    TMenuItem* Items() const { return FItems; }

private:
    friend class TForm;

    // The short cut of key with the modifiers of shift (ssShift, ssCtrl, ssAlt).
    TShortCut ShortCut(WORD key, TShiftState shift);
    friend struct TMenuAccess;

    QMenuBar* FMenuBar;
    TMenuItem* FItems;
    // The form that shows the menu bar, and how to take the bar off it; set
    // by the form, as the forms lie above the menus.
    TForm* FForm = nullptr;
    void (*FDetach)(TForm* form) = nullptr;
};
