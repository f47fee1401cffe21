#include "app/Unit1.h"

#include "base/FileSystem.h"
#include "base/Lists.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ThumbCache.h"
#include "graphics/Graphics.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Menus.h"

TForm1* Form1 = nullptr;

std::function<String()> ExecutablePath = [] { return ParamStr(0); };

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
    CreateComponents();
    ThumbSize = 120;
    CacheFileName = ExtractFilePath(ExecutablePath()) + "cache.dat";
    if (!FileExists(CacheFileName))
        delete new TFileStream(CacheFileName, fmCreate);
    CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite | fmShareCompat);
    ThumbList = new TList;
    FolderFiles = new TStringList;
    PanelList = new TList;
    CacheValid = FileExists(CacheFileName) && FileSizeByName(CacheFileName) != 0;
}

TForm1::~TForm1() { delete PanelList; }

// The window as designed: File > Load, the window's position, caption, font
// and menu bar, the panel that fills the client area. The menu is complete
// before the client size is set, which leaves room for the menu bar.
void TForm1::CreateComponents()
{
    Panel1 = new TPanel(this);
    MainMenu1 = new TMainMenu(this);
    File1 = new TMenuItem(this);
    Load1 = new TMenuItem(this);

    MainMenu1->SetName("MainMenu1");
    File1->SetName("File1");
    File1->SetCaption("File");
    File1->OnClick = [this](TObject* sender) { File1Click(sender); };
    MainMenu1->Items()->Add(File1);
    Load1->SetName("Load1");
    Load1->SetCaption("Load");
    Load1->OnClick = [this](TObject* sender) { Load1Click(sender); };
    File1->Add(Load1);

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
    Application->ProcessMessages();
    if (FLoadDepth > 0)
        FReleasePending = true;
    else
        ReleaseCatalogue();
}

void TForm1::Load1Click(TObject*) {}

// The records with their thumbnails, the folder list, the catalogue list and
// the stream. Safe to run twice: a second close can arrive in the pump of
// the first.
void TForm1::ReleaseCatalogue()
{
    FReleasePending = false;
    if (ThumbList != nullptr) {
        for (int i = 0; i < ThumbList->Count(); ++i)
            FreeRecord(static_cast<TInfoList*>(ThumbList->Items(i)));
        delete ThumbList;
        ThumbList = nullptr;
    }
    FreeRetiredRecords();
    delete FolderFiles;
    FolderFiles = nullptr;
    CloseCacheStream(CacheStream);
}
