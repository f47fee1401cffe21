#pragma once

#include <functional>
#include <initializer_list>

#include "base/Classes.h"
#include "widgets/Controls.h"
#include "widgets/Keys.h"

class QScrollArea;
class TMainMenu;
class TForm;

enum TBorderIcon { biSystemMenu, biMinimize, biMaximize };

class TBorderIcons {
public:
    TBorderIcons() = default;
    TBorderIcons(std::initializer_list<TBorderIcon> icons)
    {
        for (TBorderIcon icon : icons) *this << icon;
    }
    bool Contains(TBorderIcon icon) const { return (FBits & Bit(icon)) != 0; }
    TBorderIcons& operator<<(TBorderIcon icon)
    {
        FBits |= Bit(icon);
        return *this;
    }
    bool operator==(const TBorderIcons& o) const { return FBits == o.FBits; }

private:
    static unsigned Bit(TBorderIcon icon) { return 1u << static_cast<unsigned>(icon); }
    unsigned FBits = 0;
};

// One scroll bar of a form. A visible one appears when the form's controls
// reach past the client area in its direction; a hidden one never appears.
class TControlScrollBar {
public:
    explicit TControlScrollBar(TForm* form) : FForm(form) {}
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    // Where the client area is scrolled to, in pixels; kept within the
    // scroll range.
    int Position() const;
    void SetPosition(int position);
    // Whether the scroll bar is on screen now.
    bool IsScrollBarVisible() const;
    // The extent to scroll through, in pixels from the client area's origin:
    // at least Range, more when the controls reach further. 0 by default.
    int Range() const { return FRange; }
    void SetRange(int range);

private:
    friend class TForm;
    TForm* FForm;
    bool FVisible = true;
    bool FVertical = false;
    int FRange = 0;
};

using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;

// A top-level window with an optional menu bar above a client area that
// scrolls: controls placed below or right of it bring up the scroll bars,
// and the mouse wheel scrolls. A key pressed while the window is active goes
// first to its menu commands' short cuts, then to KeyDown; the keys that
// KeyDown leaves alone scroll the client area (arrows, pages, Home, End).
// Left and Top place the window's frame,
// Width and Height are the size of its inside (menu bar and client area).
// A new form is hidden.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    int ClientWidth() const override { return FClientWidth; }
    int ClientHeight() const override { return FClientHeight; }
    // Size the window so that the client area (without scroll bars) gets
    // the given size.
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TMainMenu* Menu() const { return FMenu; }
    // The window keeps its size; the client area gives the menu bar room.
    void SetMenu(TMainMenu* menu);
    TControlScrollBar* HorzScrollBar() { return &FHorzScrollBar; }
    TControlScrollBar* VertScrollBar() { return &FVertScrollBar; }

    bool Showing() const override;
    // Asks CloseQuery; when it allows, hides the form, and closing the main
    // form ends the application's Run.
    void Close();
    // OnCloseQuery with CanClose true at first.
    virtual bool CloseQuery();

    // Device pixels per point of the screen the window is on: 2 on a
    // screen scaled to 200 %.
    double PixelRatio() const;

    TCloseQueryEvent OnCloseQuery;
    TKeyEvent OnKeyDown;
    // The window went to a screen of another PixelRatio.
    TNotifyEvent OnPixelRatioChange;

protected:
    QWidget* CreateWidget() override;
    QWidget* ClientWidget() override;
    // A status line (alBottom) goes in the frame, below the scrolling area.
    QWidget* ChildParentWidget(const TControl* child) override;
    bool IsTopLevel() const override { return true; }
    void ControlsChanged() override;
    // Widens the scroll range by the new control alone.
    void ControlInserted(TControl* control) override;
    void Resize() override;
    void TextChanged() override;
    // Fires OnKeyDown; a key set to 0 is done with.
    virtual void KeyDown(WORD& key, TShiftState shift);

private:
    friend class TControlScrollBar;
    friend class TMainMenu;
    friend class TFormWindow;
    friend struct TFormAccess;

    // Measures the extent of the controls anew, then applies it.
    void UpdateScrollRange();
    void ApplyScrollRange();
    int MenuBarHeight() const;
    // The height of the visible status lines, placed from the bottom up.
    int StatusLinesHeight() const;
    void PlaceStatusLines();
    void ApplyWindowFlags();
    // Fires OnPixelRatioChange when the screen's ratio is not the last one.
    void ScreenChanged();

    QWidget* FWindow = nullptr;
    QScrollArea* FScrollArea = nullptr;
    QWidget* FClientArea = nullptr;
    TMainMenu* FMenu = nullptr;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TControlScrollBar FHorzScrollBar{this};
    TControlScrollBar FVertScrollBar{this};
    int FClientWidth = 0;
    int FClientHeight = 0;
    double FPixelRatio = 1;
    // Right and bottom edges of the visible, unaligned controls.
    int FExtentRight = 0;
    int FExtentBottom = 0;
    bool FUpdatingRange = false;
};
