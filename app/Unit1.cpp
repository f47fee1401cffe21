#include "app/Unit1.h"

#include "app/CatalogueLocation.h"
#include "app/Grid.h"
#include "app/LiveFolder.h"
#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/Lists.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ScreenCatalogue.h"
#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/Graphic.h"
#include "graphics/GraphicsObjects.h"
#include "widgets/Application.h"
#include "widgets/ComCtrls.h"
#include "widgets/Desktop.h"
#include "widgets/Drag.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Menus.h"
#include "widgets/StdCtrls.h"

TForm1* Form1 = nullptr;

namespace {

// The folder's own name and the program's, as the desktop's other windows
// name theirs.
String WindowTitle(const String& folder) { return ExtractFileName(folder) + " \u2014 thumbview"; }

}  // namespace

std::function<String()> ExecutablePath = [] { return ParamStr(0); };
std::function<String()> ShownFolder = [] { return ExtractFileDir(ExecutablePath()); };

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
    CreateComponents();
    const String folder = ShownFolder();
    SetCaption(WindowTitle(folder));
    ThumbSize = 120;
    CacheFileName = CatalogueFileName(folder);
    // Neither the folder nor the user's cache can be written: a catalogue
    // for this run only.
    if (CacheFileName.empty()) {
        FRunFolder = MakeRunFolder();
        CacheFileName = FRunFolder + "/cache.dat";
    }
    if (!FileExists(CacheFileName)) CreateCatalogue(CacheFileName, folder);
    CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite | fmShareCompat);
    ThumbList = new TList;
    FolderFiles = new TStringList;
    PanelList = new TList;
    CacheValid = FileExists(CacheFileName) && FileSizeByName(CacheFileName) != 0;
    OpenScreenCatalogue(folder);
    OnPixelRatioChange = [this](TObject*) { PixelRatioChanged(); };
    SetDesktopDragHandler([this](TControl* source) { return DesktopDragFiles(source); });
}

TForm1::~TForm1()
{
    StopFollowing();
    SetDesktopDragHandler(nullptr);
    delete PanelList;
}

// The window as designed: File > Load, the window's position, caption, font
// and menu bar, the panel that fills the client area. The menu is complete
// before the client size is set, which leaves room for the menu bar. Below
// Load, the commands on the selected images, with their keys.
void TForm1::CreateComponents()
{
    Panel1 = new TPanel(this);
    MainMenu1 = new TMainMenu(this);
    File1 = new TMenuItem(this);
    Load1 = new TMenuItem(this);
    Open1 = new TMenuItem(this);
    Copy1 = new TMenuItem(this);
    SelectAll1 = new TMenuItem(this);
    MoveToTrash1 = new TMenuItem(this);

    MainMenu1->SetName("MainMenu1");
    File1->SetName("File1");
    File1->SetCaption("File");
    File1->OnClick = [this](TObject* sender) { File1Click(sender); };
    MainMenu1->Items()->Add(File1);
    Load1->SetName("Load1");
    Load1->SetCaption("Load");
    Load1->OnClick = [this](TObject* sender) { Load1Click(sender); };
    File1->Add(Load1);
    const struct {
        TMenuItem* Item;
        const char* Name;
        const char* Caption;
        TShortCut Keys;
        void (TForm1::*Command)(TObject*);
    } commands[] = {
        {Open1, "Open1", "Open", ShortCut(VK_RETURN, {}), &TForm1::Open1Click},
        {Copy1, "Copy1", "Copy", ShortCut('C', {ssCtrl}), &TForm1::Copy1Click},
        {SelectAll1, "SelectAll1", "Select All", ShortCut('A', {ssCtrl}), &TForm1::SelectAll1Click},
        {MoveToTrash1, "MoveToTrash1", "Move to Trash", ShortCut(VK_DELETE, {}), &TForm1::MoveToTrash1Click},
    };
    for (const auto& command : commands) {
        command.Item->SetName(command.Name);
        command.Item->SetCaption(command.Caption);
        command.Item->SetShortCut(command.Keys);
        command.Item->OnClick = [this, click = command.Command](TObject* sender) { (this->*click)(sender); };
        File1->Add(command.Item);
    }

    SetName("Form1");
    SetLeft(221);
    SetTop(119);
    HorzScrollBar()->SetVisible(false);
    SetBorderIcons({biSystemMenu, biMinimize});
    SetCaption("Form1");
    Font()->SetCharset(SHIFTJIS_CHARSET);
    Font()->SetColor(clWindowText);
    Font()->SetHeight(-12);
    Font()->SetName(MSPGothicFontName);
    Font()->SetStyle(TFontStyles());
    SetMenu(MainMenu1);
    SetClientWidth(407);
    SetClientHeight(252);
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };

    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetBounds(0, 0, 407, 252);
    Panel1->SetAlign(alClient);
    Panel1->SetBevelOuter(bvNone);
}

void TForm1::File1Click(TObject*)
{
    AbortLoad = true;
    Application->ProcessMessages();
}

void TForm1::FormCloseQuery(TObject*, bool&)
{
    AbortLoad = true;
    // Before the pump, so that no load starts inside it.
    FClosed = true;
    Application->ProcessMessages();
    if (FLoadDepth > 0)
        FReleasePending = true;
    else
        ReleaseCatalogue();
}

void TForm1::ShowAndLoad()
{
    Show();
    try {
        Load1Click(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

void TForm1::Load1Click(TObject*)
{
    if (FClosed) return;
    ++FLoadDepth;
    try {
        RunLoad();
    } catch (...) {
        StopFollowing();
        EndLoad();
        throw;
    }
    EndLoad();
    // What changed in the folder, or of the screen, during the load.
    FollowChanges();
    if (FPixelRatioChanged) PixelRatioChanged();
}

// After every message pump the load checks that it is still the current
// one: once the window is closed, it stops and leaves the catalogue alone
// (the rules of a pump: widgets/Application.h); once a Load chosen in the
// pump has run, the grid that load laid stands, and this one stops.
void TForm1::RunLoad()
{
    const int load = ++FLoadsStarted;
    AbortLoad = false;
    // The places of a new grid.
    FSelection.Reset();
    const String folder = ShownFolder();
    // From before the listing, so that nothing that changes meanwhile is
    // missed.
    FollowFolder(folder);
    std::vector<TInfoList*> damaged;
    bool complete;
    if (CacheValid) {
        LoadCacheWhileScanning(folder);
        if (RemoveStaleEntries()) LoadCache();
        Application->ProcessMessages();
        if (!Current(load)) return;
        AppendNewFiles();
        std::vector<TInfoList*> records;
        for (int i = 0; i < ThumbList->Count(); ++i) records.push_back(static_cast<TInfoList*>(ThumbList->Items(i)));
        KeepScreenThumbnails(records);
        SyncScreenCatalogue();
        Application->ProcessMessages();
        if (!Current(load)) return;
        complete = LayOutGrid(load, damaged);
    } else {
        complete = BuildGrid(load, folder, damaged);
    }
    if (complete) Load1->SetEnabled(false);
    // Also after a stop or a close: the next load, usually the next run,
    // makes these records anew from their images.
    RemoveCacheRecords(damaged);
    if (complete) complete = MakeScreenThumbnails(load);
    SyncScreenCatalogue();
    if (!complete) StopFollowing();
}

TThumbPanelEx* TForm1::NewPanel(int place)
{
    auto* panel = new TThumbPanelEx(this);
    panel->SetLeft(PlaceLeft(place));
    panel->SetTop(PlaceTop(place));
    panel->SetColor(clWhite);
    panel->SetWidth(ThumbSize);
    panel->SetHeight(ThumbSize);
    panel->SetFrameColor(clBtnFace);
    panel->Quality = sqBest;
    panel->PixelRatio = PixelRatio();
    panel->OnDblClick = [folder = FolderPath](TObject* sender) {
        OpenDocument(IncludeTrailingPathDelimiter(folder) + static_cast<TThumbPanelEx*>(sender)->ImageFileName());
    };
    panel->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        PanelMouseDown(sender, button, shift, x, y);
    };
    panel->OnClick = [this](TObject* sender) { PanelClick(sender); };
    panel->OnForScreenDamaged = [this](TObject* sender) { ForScreenDamaged(sender); };
    return panel;
}

// One panel per record, in catalogue order. Each panel is set up without a
// parent and placed on the window only when its picture is drawn. A
// double-click on a panel's picture opens its image file in the desktop's
// default application.
bool TForm1::LayOutGrid(int load, std::vector<TInfoList*>& damaged)
{
    PanelList->Clear();
    for (int index = 0; index < ThumbList->Count(); ++index) {
        if (AbortLoad) return false;
        Application->ProcessMessages();
        if (!Current(load)) return false;
        auto* record = static_cast<TInfoList*>(ThumbList->Items(index));
        TThumbPanelEx* panel = NewPanel(index);
        // No damaged record stops the grid.
        const bool whole = ShowRecord(panel, record, false);
        // A Load chosen while the panel drew has laid a grid of its own.
        if (load != FLoadsStarted) {
            delete panel;
            return false;
        }
        if (!whole) damaged.push_back(record);
        PanelList->Add(panel);
        panel->SetParent(this);
    }
    return true;
}

bool TForm1::Current(int load) const { return !FClosed && load == FLoadsStarted; }

// The last load to return frees the records the loads dropped, or performs
// the release that a close left to it.
void TForm1::EndLoad()
{
    if (--FLoadDepth > 0) return;
    if (FReleasePending)
        ReleaseCatalogue();
    else
        FreeRetiredRecords();
}

// The records with their thumbnails, the folder list, the catalogue list,
// the stream and a catalogue that was for this run only. Safe to run twice:
// a second close can arrive in the pump of the first.
void TForm1::ReleaseCatalogue()
{
    FReleasePending = false;
    StopFollowing();
    if (ThumbList != nullptr) {
        SyncScreenCatalogue();
        for (int i = 0; i < ThumbList->Count(); ++i) FreeRecord(static_cast<TInfoList*>(ThumbList->Items(i)));
        delete ThumbList;
        ThumbList = nullptr;
    }
    FreeRetiredRecords();
    delete FolderFiles;
    FolderFiles = nullptr;
    CloseCacheStream(CacheStream);
    DropScreenCatalogue();
    if (!FRunFolder.empty()) {
        RemoveRunFolder(FRunFolder);
        FRunFolder.clear();
    }
}
