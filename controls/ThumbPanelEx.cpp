#include "controls/ThumbPanelEx.h"

#include <cmath>
#include <memory>

#include "base/DateTime.h"
#include "base/DesignRegistry.h"
#include "base/FileSystem.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "catalogue/ThumbCache.h"
#include "catalogue/ViewerFormats.h"
#include "graphics/AreaShrink.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/ExifOrientation.h"
#include "graphics/Graphic.h"
#include "graphics/Jpeg.h"
#include "graphics/Picture.h"
#include "widgets/Application.h"
#include "widgets/StdCtrls.h"

namespace {

// Holds a canvas locked while it lives.
class TCanvasLock {
public:
    explicit TCanvasLock(TCanvas* canvas) : FCanvas(canvas) { FCanvas->Lock(); }
    ~TCanvasLock() { FCanvas->Unlock(); }
    TCanvasLock(const TCanvasLock&) = delete;
    TCanvasLock& operator=(const TCanvasLock&) = delete;

private:
    TCanvas* FCanvas;
};

// Turns a panel's Repaint on while a load runs, so that the paints of its
// message pumps draw the whole panel, and switches it back off after.
class TRepaintDuringLoad {
public:
    explicit TRepaintDuringLoad(bool& repaint) : FRepaint(repaint), FWasOn(repaint) { FRepaint = true; }
    ~TRepaintDuringLoad()
    {
        if (!FWasOn) FRepaint = false;
    }
    TRepaintDuringLoad(const TRepaintDuringLoad&) = delete;
    TRepaintDuringLoad& operator=(const TRepaintDuringLoad&) = delete;

private:
    bool& FRepaint;
    bool FWasOn;
};

// Kilobytes, rounded up: 0 bytes give "0KB", 1 to 1024 bytes "1KB".
String SizeText(int64_t bytes) { return IntToStr((bytes + 1023) / 1024) + "KB"; }

// The date text without its last three characters: the seconds and their
// colon when it ends in a time.
String DateWithoutSeconds(TDateTime date)
{
    const String text = DateTimeToStr(date);
    return text.substr(0, text.size() >= 3 ? text.size() - 3 : 0);
}

}  // namespace

TThumbPanelEx::TThumbPanelEx(TComponent* owner) : TPanel(owner)
{
    SetFrameColor(clBtnFace);
    SetImageFileName(FImageFileName);
    Quality = sqFine;
    SetHeight(100);
    SetWidth(100);
    Repaint = false;
    DragDrop = true;
    LabelVisible = true;
    Margin = 10;

    image = new TImage(this);
    image->SetParent(this);
    image->OnClick = [this](TObject* sender) { imageClick(sender); };
    image->OnDblClick = [this](TObject* sender) { imageDblClick(sender); };
    image->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        imageMouseDown(sender, button, shift, x, y);
    };
    image->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
        imageMouseMove(sender, shift, x, y);
    };
    image->OnDragOver = [this](TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept) {
        imageDragOver(sender, source, x, y, state, accept);
    };
    image->OnEndDrag = [this](TObject* sender, TObject* target, int x, int y) { imageEndDrag(sender, target, x, y); };
    image->SetLeft(Margin);
    image->SetTop(Margin);
    image->SetWidth(Width() - 2 * Margin);
    image->SetHeight(Height() - 3 * Margin);
    LoadGraphic();

    label = new TLabel(this);
    label->SetParent(this);
    label->Font()->SetSize(9);
    label->SetLeft(Margin);
    label->SetTop(Height() - 2 * Margin + 2);
    label->SetWidth(Width() - 2 * Margin);
    // One line of 9-point text high, and the width stays fixed.
    label->SetAutoSize(false);
    label->SetCaption("Label");
}

TThumbPanelEx::~TThumbPanelEx()
{
    KeptPictures::Forget(this);
    TakeOutInterception();
}

void TThumbPanelEx::SetFrameColor(TColor color) { FFrameColor = color; }

void TThumbPanelEx::SetImageSize(const String& size) { FImageSize = size; }

void TThumbPanelEx::SetImageDate(const String& date) { FImageDate = date; }

void TThumbPanelEx::SetImageHeight(int height) { FImageHeight = height; }

void TThumbPanelEx::SetImageWidth(int width) { FImageWidth = width; }

void TThumbPanelEx::SetLabelColor(TColor color)
{
    FLabelColor = color;
    label->Font()->SetColor(color);
}

void TThumbPanelEx::SetImageFileName(const String& name)
{
    String accepted = name;
    CanLoad = true;
    ImageExt = LowerCase(ExtractFileExt(accepted));
    if (accepted.empty()) CanLoad = false;
    if (!FileExists(accepted)) {
        CanLoad = false;
        accepted.clear();
    }
    if (!ViewerFormat(ImageExt)) {
        CanLoad = false;
        accepted.clear();
    }
    FImageFileName = accepted;
    // The constructor gets here before the caption exists.
    if (label != nullptr) label->SetCaption(ExtractFileName(FImageFileName));
}

void TThumbPanelEx::Paint()
{
    if (FThumbnail) RestorePicture();
    if (Repaint) TPanel::Paint();
    TCanvas* canvas = Canvas();
    canvas->Pen()->SetColor(FFrameColor);
    canvas->Pen()->SetWidth(2);
    // Through the full width and height: a 2-pixel line is centred on its
    // path, so one pixel of it shows along each edge.
    canvas->MoveTo(0, 0);
    canvas->LineTo(Width(), 0);
    canvas->LineTo(Width(), Height());
    canvas->LineTo(0, Height());
    canvas->LineTo(0, 0);
    label->SetVisible(LabelVisible);
    label->SetLeft(Margin);
    label->SetTop(Height() - 2 * Margin + 2);
    label->SetWidth(Width() - 2 * Margin);
}

bool TThumbPanelEx::CalcImageSize(int availWidth, int availHeight, int pictureWidth, int pictureHeight)
{
    const TFittedSize fit = FitPicture(availWidth, availHeight, pictureWidth, pictureHeight);
    FitWidth = fit.Width;
    FitHeight = fit.Height;
    if (fit.Fitted) Application->ProcessMessages();
    return fit.Shrunk;
}

void TThumbPanelEx::PlaceImage(bool forScreen)
{
    const double pixelRatio = forScreen ? PixelRatio : 1;
    // Centred across the whole panel, and down its height less one margin,
    // with halves rounded up.
    const int left = static_cast<int>(std::floor((Width() - FitWidth) * 0.5 + 0.5));
    const int top = static_cast<int>(std::floor((Height() - Margin - FitHeight) * 0.5 + 0.5));
    if (image->Width() != FitWidth || image->Height() != FitHeight || image->PixelRatio() != pixelRatio) {
        // The next canvas access makes a surface of the new size; the
        // picture kept for the old one is not drawn again.
        FThumbnail.reset();
        KeptPictures::Forget(this);
        image->Picture()->SetGraphic(nullptr);
        Application->ProcessMessages();
    }
    image->SetPixelRatio(pixelRatio);
    image->SetWidth(FitWidth);
    image->SetHeight(FitHeight);
    image->SetLeft(left);
    image->SetTop(top);
}

void TThumbPanelEx::LoadGraphic()
{
    if (!CanLoad) return;
    const TImageFormat* format = ViewerFormat(ImageExt);
    if (!format) return;
    auto stream = std::make_unique<TFileStream>(FImageFileName, fmOpenRead | fmShareCompat);
    FThumbnail.reset();
    KeptPictures::Forget(this);
    SetImageFileName(FImageFileName);
    SetImageSize(SizeText(stream->Size()));
    SetImageDate(DateWithoutSeconds(FileGetDateTime(stream->Handle())));

    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->SetPixelFormat(jf24Bit);
    // A JPEG file keeps its own bytes; every other format is decoded at its
    // own size and compressed, so one drawing path serves them all.
    const bool keepsBytes =
        format->NewGraphic && dynamic_cast<TJPEGImage*>(std::unique_ptr<TGraphic>(format->NewGraphic()).get());
    int orientation = 1;
    if (keepsBytes) {
        orientation = ExifOrientation(stream.get());
        stream->SetPosition(0);
        jpeg->LoadFromStream(stream.get());
    }
    // Closed before the reader opens the file again: the open above grants
    // no sharing.
    stream.reset();
    if (!keepsBytes) {
        // A file without the signature of a format that allows it leaves the
        // picture empty.
        if (HasFormatSignature(*format, FImageFileName)) {
            const std::unique_ptr<TPictureReader> reader = format->NewReader();
            const TPictureHeader header = reader->ReadHeader(FImageFileName);
            TBitmap decoded;
            jpeg->Assign(reader->Decode(decoded, header.Width, header.Height));
            orientation = header.Orientation;
        } else if (!format->EmptyWithoutSignature) {
            CheckFormatSignature(*format, FImageFileName);
        }
        jpeg->JPEGNeeded();
    }
    // A photo stands as its EXIF orientation says.
    SetImageHeight(SwapsSides(orientation) ? jpeg->Width() : jpeg->Height());
    SetImageWidth(SwapsSides(orientation) ? jpeg->Height() : jpeg->Width());

    TRepaintDuringLoad repaint(Repaint);
    const bool shrunk = CalcImageSize(Width() - 2 * Margin, Height() - 3 * Margin, ImageWidth(), ImageHeight());
    PlaceImage(false);
    TCanvasLock lock(image->Canvas());
    jpeg->SetScale(DecodingScale(shrunk, Quality));
    jpeg->SetPerformance(jpBestSpeed);
    Application->ProcessMessages();
    const TRect area = Rect(0, 0, image->Width(), image->Height());
    if (orientation == 1) {
        image->Canvas()->StretchDraw(area, jpeg.get());
    } else {
        TBitmap stored, upright;
        jpeg->DecodeInto(&stored);
        TurnUpright(stored, upright, orientation);
        image->Canvas()->StretchDraw(area, &upright);
    }
    Application->ProcessMessages();
    jpeg.reset();
}

// The thumbnail keeps no decoded copy: a grid of thousands of records would
// hold thousands of pictures.
void TThumbPanelEx::PaintThumbnail(TJPEGImage* thumbnail, bool forScreen)
{
    TCanvas* canvas = image->Canvas();
    TCanvasLock lock(canvas);
    TBitmap decoded;
    thumbnail->DecodeInto(&decoded);
    const int width = static_cast<int>(std::lround(FitWidth * image->PixelRatio()));
    const int height = static_cast<int>(std::lround(FitHeight * image->PixelRatio()));
    TBitmap* picture = &decoded;
    TBitmap averaged;
    if (forScreen && decoded.Width() >= width && decoded.Height() >= height) {
        decoded.SetPixelFormat(pf24bit);
        ShrinkByArea(decoded, averaged, width, height);
        picture = &averaged;
    }
    canvas->StretchDraw(Rect(0, 0, width, height), picture);
}

void TThumbPanelEx::DrawThumbnail(TJPEGImage* thumbnail, bool forScreen)
{
    FThumbnail.reset();
    KeptPictures::Forget(this);
    if (forScreen) {
        LetPictureGo();
        Invalidate();
    } else {
        PaintThumbnail(thumbnail, false);
    }
    FThumbnail = std::make_unique<TJPEGImage>();
    FThumbnail->Assign(thumbnail);
    FThumbnailForScreen = forScreen;
    if (!forScreen) KeptPictures::Touch(this);
}

// Empties the picture quietly: what it showed stays on the screen until the
// panel paints again, which draws it anew.
void TThumbPanelEx::LetPictureGo()
{
    TPicture* picture = image->Picture();
    const TNotifyEvent onChange = picture->OnChange();
    picture->SetOnChange(nullptr);
    picture->SetGraphic(nullptr);
    picture->SetOnChange(onChange);
}

void TThumbPanelEx::RestorePicture()
{
    if (image->Picture()->Graphic() == nullptr) {
        if (!FThumbnailForScreen) {
            PaintThumbnail(FThumbnail.get(), false);
        } else if (!PaintForScreen()) {
            // Drawn as the decoder left it, and not again.
            FThumbnail.reset();
            if (OnForScreenDamaged) OnForScreenDamaged(this);
            return;
        }
    }
    KeptPictures::Touch(this);
}

bool TThumbPanelEx::PaintForScreen()
{
    try {
        PaintThumbnail(FThumbnail.get(), true);
    } catch (const EInvalidGraphic&) {
        return false;
    }
    return FThumbnail->DecodeWarning().empty();
}

void TThumbPanelEx::ShowPending(const String& fileName)
{
    FImageFileName = fileName;
    label->SetCaption(ExtractFileName(FImageFileName));
}

void TThumbPanelEx::DrawBuiltGraphic(TInfoList* record, TJPEGImage* forScreen)
{
    FImageFileName = record->FileName;
    label->SetCaption(ExtractFileName(FImageFileName));
    SetImageSize(IntToStr(record->SizeKB) + "KB");
    SetImageDate(DateWithoutSeconds(record->Modified));
    SetImageHeight(record->PictureHeight);
    SetImageWidth(record->PictureWidth);

    TRepaintDuringLoad repaint(Repaint);
    CalcImageSize(Width() - 2 * Margin, Height() - 3 * Margin, ImageWidth(), ImageHeight());
    PlaceImage(forScreen != nullptr);
    // The thumbnail is the picture already shrunk to about the fitted size.
    TJPEGImage* thumbnail = forScreen != nullptr ? forScreen : record->Jpeg;
    thumbnail->SetScale(jsFullSize);
    thumbnail->SetPerformance(jpBestSpeed);
    DrawThumbnail(thumbnail, forScreen != nullptr);
    Application->ProcessMessages();
}

void TThumbPanelEx::DrawCacheGraphic(TInfoList* record, TJPEGImage* forScreen)
{
    FImageFileName = record->FileName;
    label->SetCaption(ExtractFileName(FImageFileName));
    SetImageSize(IntToStr(record->SizeKB) + "KB");
    SetImageDate(DateTimeToStr(record->Modified));
    SetImageHeight(record->Jpeg->Height());
    SetImageWidth(record->Jpeg->Width());
    Application->ProcessMessages();

    TRepaintDuringLoad repaint(Repaint);
    const bool shrunk = CalcImageSize(Width() - 2 * Margin, Height() - 3 * Margin, ImageWidth(), ImageHeight());
    record->Jpeg->SetScale(DecodingScale(shrunk, Quality));
    record->Jpeg->SetPerformance(jpBestSpeed);
    Application->ProcessMessages();
    PlaceImage(forScreen != nullptr);
    if (forScreen != nullptr) {
        forScreen->SetScale(jsFullSize);
        forScreen->SetPerformance(jpBestSpeed);
        DrawThumbnail(forScreen, true);
    } else {
        DrawThumbnail(record->Jpeg, false);
    }
    Application->ProcessMessages();
}

namespace ThumbPanelEx {

void Register()
{
    RegisterComponents("MyComp", {{"TThumbPanelEx",
                                   [](TComponent* owner) -> TComponent* { return new TThumbPanelEx(owner); },
                                   {{"FrameColor", "TColor", String("0")},
                                    {"Repaint", "bool", String("false")},
                                    {"LabelColor", "TColor", String("0")},
                                    {"LabelVisible", "bool", String("true")},
                                    {"ImageFileName", "String", std::nullopt},
                                    {"Quality", "TScaleQuality", String("sqBest")},
                                    {"DragDrop", "bool", String("true")},
                                    {"OnClick", "TNotifyEvent", std::nullopt},
                                    {"OnDblClick", "TNotifyEvent", std::nullopt},
                                    {"OnMouseDown", "TMouseEvent", std::nullopt},
                                    {"OnMouseMove", "TMouseMoveEvent", std::nullopt},
                                    {"OnDragOver", "TDragOverEvent", std::nullopt},
                                    {"OnEndDrag", "TEndDragEvent", std::nullopt}}}});
}

}  // namespace ThumbPanelEx
