#pragma once

#include <cstdint>
#include <memory>

#include "base/Types.h"
#include "controls/Fitting.h"
#include "controls/KeptPictures.h"
#include "graphics/GraphicsObjects.h"
#include "widgets/Controls.h"
#include "widgets/ExtCtrls.h"
#include "widgets/WindowProcs.h"

class TImage;
class TJPEGImage;
class TLabel;
struct TInfoList;

// One thumbnail of the grid: the picture fitted, its caption, and its drags.
//
// A panel that shows one picture fitted into it, its file name under it and
// a two-pixel frame line along its edges. The picture comes from an image
// file (SetImageFileName, then LoadGraphic) or from a catalogue record
// (DrawCacheGraphic). The picture's mouse events reach the owner as the
// panel's own events, with the panel as Sender; the panel's area outside
// the picture fires none.
//
// With DragDrop on, a right-button press on the picture or the panel starts a
// drag of that control at once, and so does a move with the left button held.
// The drag machinery drops only on a left-button release, so during a
// right-button drag the panel stands between the machinery and its capture
// window (RightDragWndProc): a right-button release drops, a left-button
// release is ignored.
//
// An owner's handler may destroy the panel or throw: the panel then touches
// nothing of itself afterwards, and a drag that goes on keeps its
// interception until it ends.
//
// A picture drawn from a record's thumbnail is among the KeptPictures: the
// panel keeps the thumbnail (sharing its bytes with the record), and when
// its picture was let go, draws it again the next time the panel paints.
class TThumbPanelEx : public TPanel, private KeptPictures::TKeeper {
public:
    explicit TThumbPanelEx(TComponent* owner);
    ~TThumbPanelEx() override;

    TColor FrameColor() const { return FFrameColor; }
    // Shows at the next paint; nothing is invalidated.
    void SetFrameColor(TColor color);
    const String& ImageFileName() const { return FImageFileName; }
    // Accepts the name when the file exists and has an image extension;
    // otherwise the name is emptied and LoadGraphic will do nothing. The
    // caption becomes the file part of the name either way.
    void SetImageFileName(const String& name);
    const String& ImageSize() const { return FImageSize; }
    void SetImageSize(const String& size);
    const String& ImageDate() const { return FImageDate; }
    void SetImageDate(const String& date);
    int ImageHeight() const { return FImageHeight; }
    void SetImageHeight(int height);
    int ImageWidth() const { return FImageWidth; }
    void SetImageWidth(int width);
    TColor LabelColor() const { return FLabelColor; }
    // Also the caption's font colour (the constructor leaves that alone).
    void SetLabelColor(TColor color);

    // Decodes the accepted file (BMP, JPEG, EMF or PNG) and shows it fitted
    // and centred. Errors of opening, reading and decoding reach the caller.
    void LoadGraphic();
    // Shows the record's thumbnail fitted and centred, captioned with its
    // file name. The record keeps its picture, with the decoding scale and
    // speed this sets on it. A thumbnail that cannot be decoded raises the
    // JPEG error, leaving the caption and a blank picture.
    //
    // Given the record's picture made for a screen of PixelRatio (a larger
    // thumbnail), the picture is drawn from that at the screen's resolution
    // instead, in the same place, when the panel first paints: a grid of
    // thousands draws only those that come into view. One that turns out
    // damaged then leaves the picture as its decoder left it and fires
    // OnForScreenDamaged.
    void DrawCacheGraphic(TInfoList* record, TJPEGImage* forScreen = nullptr);
    // Shows the file's name under an empty picture, for a thumbnail that is
    // still being made.
    void ShowPending(const String& fileName);
    // Shows a record made from its image file in this run as LoadGraphic
    // shows the file: its size, its date without the seconds, the picture's
    // own size and the picture fitted and centred; but the picture is the
    // record's thumbnail, which is that picture shrunk already, so the image
    // is not decoded again. Errors and forScreen as DrawCacheGraphic's.
    void DrawBuiltGraphic(TInfoList* record, TJPEGImage* forScreen = nullptr);
    // Sets FitWidth and FitHeight for a picture in the available area. A
    // picture smaller in both directions keeps its size; any other gets its
    // long side's available length and its shape ratio (short over long
    // side) times the other side's. True when shrunk with a ratio of 0.81 or
    // less, where the decoder may shrink by itself. EZeroDivide when the
    // ratio would divide by 0.
    bool CalcImageSize(int availWidth, int availHeight, int pictureWidth, int pictureHeight);

protected:
    void Paint() override;
    // The panel's own area, outside the picture: no events.
    void Click() override;
    void DblClick() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    // Never accepts: nothing is dropped on the panel's own area.
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void EndDrag(TObject* target, int x, int y) override;

private:
    void imageClick(TObject* sender);
    void imageDblClick(TObject* sender);
    void imageMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void imageMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void imageDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
    void imageEndDrag(TObject* sender, TObject* target, int x, int y);

    void RightDragWndProc(TMessage& message);
    // Puts RightDragWndProc in place of the capture window's procedure.
    void InstallInterception();
    // At the end of the drag: the capture window is gone, and with it the
    // interception; what is left is the procedure it replaced.
    void ReleaseInterception();
    // For a panel destroyed before its drag ended.
    void TakeOutInterception();

    // Places and sizes the picture control for FitWidth x FitHeight, with a
    // new drawing surface when the size or its pixel ratio changed: the
    // screen's for a thumbnail made for it, else 1.
    void PlaceImage(bool forScreen);
    // Decodes the thumbnail at its own settings and draws it fitted on the
    // picture; one made for the screen is shrunk by area to the picture's
    // pixels. Decoding errors reach the caller.
    void PaintThumbnail(TJPEGImage* thumbnail, bool forScreen);
    // Keeps a copy of the thumbnail, and draws it with PaintThumbnail: at
    // once, or for the screen at the next paint.
    void DrawThumbnail(TJPEGImage* thumbnail, bool forScreen);
    void LetPictureGo() override;
    // Draws a picture that was let go, or not drawn yet, from the kept
    // thumbnail.
    void RestorePicture();
    // PaintThumbnail of a kept thumbnail for the screen; false when it is
    // damaged.
    bool PaintForScreen();

    // Fields in the component's declared order; the access changes with them.
    TColor FFrameColor = 0;
    String FImageFileName;
    String FImageSize;
    String FImageDate;
    int FImageHeight = 0;
    int FImageWidth = 0;

public:
    // Under the published property's name; the base repaint operation stays
    // reachable as RepaintControl. True: Paint also draws the panel's own
    // background, bevels and caption. The loads switch it on while they run.
    bool Repaint = false;

private:
    TColor FLabelColor = 0;

public:
    // Applied to the caption at the next paint.
    bool LabelVisible = false;
    TScaleQuality Quality = sqBest;
    bool DragDrop = false;
    // Inset of the picture area and of the caption.
    int Margin = 0;
    // Device pixels per point of the screen the panel shows on.
    double PixelRatio = 1;
    // The panel's own events: only the picture raises them.
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    // A thumbnail for the screen could not be decoded whole; fired while the
    // panel paints, so it must not pump messages.
    TNotifyEvent OnForScreenDamaged;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    // Size of the fitted picture.
    int FitWidth = 0;
    int FitHeight = 0;
    // The current ImageFileName passed SetImageFileName's checks.
    bool CanLoad = false;
    // Lower-case extension, dot included, of the name last given to
    // SetImageFileName, even when it was refused.
    String ImageExt;
    TLabel* label = nullptr;
    // The capture window's procedure that the interception replaced; null
    // when none waits to be released.
    TFNWndProc SavedWndProc = nullptr;
    HWND CaptureWnd = 0;
    TDragOverEvent OnDragOver;
    TEndDragEvent OnEndDrag;
    // Right-button drag: 0 idle, 1 begun, 2 intercepted.
    uint8_t DragState = 0;
    TImage* image = nullptr;

private:
    // The thumbnail the picture was drawn from; null for a picture decoded
    // from the image file.
    std::unique_ptr<TJPEGImage> FThumbnail;
    bool FThumbnailForScreen = false;
};

namespace ThumbPanelEx {
// Puts TThumbPanelEx on the palette page "MyComp"; for the design
// environment only.
void Register();
}  // namespace ThumbPanelEx
