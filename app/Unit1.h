#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/Selection.h"
#include "base/Types.h"
#include "widgets/Forms.h"

struct TCatalogueChanges;
struct TFolderChanges;
struct TLiveFolder;
class TControl;
class TFolderListing;
class TJPEGImage;
class TList;
class TMainMenu;
class TMenuItem;
class TPanel;
class TProgressBar;
class TScreenCatalogue;
class TThumbPanelEx;
struct TInfoList;

// The main window: the File menu with its Load command over a client area
// that scrolls through the thumbnail grid. The grid's panels are selected
// with the mouse and the keys, and the selected images are handed on to the
// desktop: opened, copied to the clipboard, dragged out, moved to the
// trash. Its constructor opens the catalogue (cache.dat in the folder shown,
// or in the user's cache when the folder is read-only), and on a screen of
// more pixels than points the catalogue of thumbnails for that screen;
// closing it releases them.
class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* owner);
    ~TForm1() override;

    TPanel* Panel1 = nullptr;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* Load1 = nullptr;
    TMenuItem* Open1 = nullptr;
    TMenuItem* Copy1 = nullptr;
    TMenuItem* SelectAll1 = nullptr;
    TMenuItem* MoveToTrash1 = nullptr;
    // cache.dat existed at start-up and was not empty; fixed for the run.
    bool CacheValid = false;
    // The thumbnail panels of the last load; the window owns the panels.
    TList* PanelList = nullptr;
    // The progress of a catalogue build along the bottom of the window;
    // exists only while a build runs.
    TProgressBar* ProgressBar1 = nullptr;
    // What the window has to say about its folder along the bottom (it is
    // gone, or not followed as it changes); exists only then.
    TPanel* StatusLine = nullptr;

    void File1Click(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void Load1Click(TObject* sender);
    // The selection (SelectionInput.cpp).
    void PanelMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void PanelClick(TObject* sender);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void SelectAll1Click(TObject* sender);
    // The hand-offs to the desktop (FileHandOff.cpp, Trash.cpp): the
    // selected images, or the current one while none is selected.
    void Open1Click(TObject* sender);
    void Copy1Click(TObject* sender);
    void MoveToTrash1Click(TObject* sender);
    // Shows the window and loads its folder at once, as File > Load does;
    // the File menu stops it, and its errors are reported as a menu
    // command's are.
    void ShowAndLoad();

private:
    void CreateComponents();
    void ReleaseCatalogue();
    // The steps of Load1Click between counting the load in and out.
    void RunLoad();
    // A panel at a place of the grid, set up but without a parent.
    TThumbPanelEx* NewPanel(int place);
    // The grid of the catalogue's records, or of a catalogue made anew from
    // every file of the folder, listed meanwhile, as the grid shows
    // (GridBuild.cpp). Each false when stopped by the File menu, a close or
    // a later load; each adds the records whose thumbnail turned out damaged
    // to damaged.
    bool LayOutGrid(int load, std::vector<TInfoList*>& damaged);
    bool BuildGrid(int load, const String& folder, std::vector<TInfoList*>& damaged);
    bool BuildFromListing(int load, TFolderListing& listing, std::vector<TInfoList*>& damaged);
    // Whether the load numbered `load` may go on after a message pump: the
    // window is open and no later load has started.
    bool Current(int load) const;
    void EndLoad();

    // The selection changed by change: the panels whose marks changed are
    // painted again, and the current one is scrolled into view.
    void ChangeSelection(const std::function<void()>& change);
    // Shows a panel's selection and focus marks.
    void MarkPanel(int place);
    void ScrollIntoView(int place);
    // The place of a panel of PanelList; -1 for another control.
    int PlaceOf(TObject* panel) const;
    // The selected places, or the current one while none is selected.
    std::vector<int> ChosenPlaces();
    String PathOfPlace(int place) const;
    std::vector<String> PathsOf(const std::vector<int>& places) const;
    // The files a drag of source hands to the desktop: the selection when
    // source is on a selected panel, else that panel's file.
    std::vector<String> DesktopDragFiles(TControl* source);
    // The panels of the places, and their records, go; the panels after
    // them close up, and the panels in view stay in view.
    void RemovePlaces(const std::vector<int>& places);

    // Following the folder's changes (FolderFollowing.cpp).
    void FollowFolder(const String& folder);
    void StopFollowing();
    void FolderChanged(const TFolderChanges& changes);
    void FolderGone();
    // Appends what was made and applies what changed, unless a load or an
    // earlier change runs: then they do it as they end.
    void FollowChanges();
    void ApplyFolderChanges();
    void CutChanged(const TCatalogueChanges& changes);
    void MakeNewFiles(TCatalogueChanges& changes);
    void AppendMadeRecords();
    void EndMaking();
    void ReopenForMaking();
    // A panel for a record appended to the catalogue, at the grid's end.
    void AddPanel(TInfoList* record);
    void ShowStatus(const String& text);

    // Thumbnails for a screen of more pixels than points (ScreenThumbnails.cpp).
    void OpenScreenCatalogue(const String& folder);
    // The record's thumbnail for the screen, made with it or kept; null
    // when there is none.
    TJPEGImage* ForScreen(TInfoList* record) const;
    // DrawRecord with the record's thumbnail for the screen; one found
    // damaged goes at the next SyncScreenCatalogue. True when the record's
    // own thumbnail is whole, or was not looked at.
    bool ShowRecord(TThumbPanelEx* panel, TInfoList* record, bool justMade);
    // The screen catalogue takes the thumbnails made with the records.
    void KeepScreenThumbnails(const std::vector<TInfoList*>& records);
    // Cuts what stands for no record of ThumbList, and what was damaged.
    void SyncScreenCatalogue();
    // A panel found its thumbnail for the screen damaged as it painted: it
    // goes at the next SyncScreenCatalogue, to be made again.
    void ForScreenDamaged(TObject* panel);
    // The record of ThumbList that the panel at the place shows; null when
    // the grid and the catalogue part there.
    TInfoList* RecordOfPlace(int place) const;
    // Goes on without a screen catalogue, as on a screen of one pixel a
    // point.
    void DropScreenCatalogue();
    // Makes the thumbnails that the screen catalogue lacks for ThumbList's
    // records, those in view first, and draws each panel anew from its own.
    // False when stopped as a load is.
    bool MakeScreenThumbnails(int load);
    // The window went to a screen of another ratio: the panels are drawn
    // for it, now or as the running load ends.
    void PixelRatioChanged();

    // Loads run inside each other's message pumps. The records a load drops
    // are freed, and a close's release is performed, only once the
    // outermost load returns; until then a suspended load may still use them.
    int FLoadDepth = 0;
    int FLoadsStarted = 0;
    bool FReleasePending = false;
    // Closed: no load starts any more, and a running one stops at its next
    // step.
    bool FClosed = false;
    // The folder of a catalogue kept for this run only; empty otherwise.
    String FRunFolder;
    // The selected places of PanelList.
    TGridSelection FSelection;
    // From the start of a load that completes until the window closes.
    std::unique_ptr<TLiveFolder> FLive;
    // A plain press on a panel that was selected already: the release
    // selects it alone, unless it began a drag of the selection.
    int FPlainPress = -1;
    // None on a screen of one pixel per point, or when it cannot be opened.
    std::unique_ptr<TScreenCatalogue> FScreenCatalogue;
    std::vector<TJPEGImage*> FDamagedForScreen;
    bool FPixelRatioChanged = false;
};

extern TForm1* Form1;

// The executable's own path (ParamStr(0)). Tests set it to run the window in
// a folder of their own.
extern std::function<String()> ExecutablePath;
// The folder whose images the window shows and that holds cache.dat: the
// executable's own unless the entry point names another.
extern std::function<String()> ShownFolder;
