#pragma once

#include <mutex>
#include <vector>

#include "base/Classes.h"
#include "graphics/GraphicsObjects.h"

class QPainter;
class TGraphic;

// A drawing surface with a pen, a brush and a font.
//
// Coordinates and edges follow the desktop conventions the callers were
// written for:
// - FillRect and Rectangle cover Left..Right-1 and Top..Bottom-1;
// - LineTo leaves out the end point of a 1-pixel line; wider lines are
//   centred on their path (a 2-pixel line along y = 0 covers rows -1 and 0)
//   and have round ends;
// - text is placed by the top-left corner of its cell.
//
// Drawing goes through a QPainter, the canvas's handle. A canvas gets one in
// two ways: a subclass attaches it when CreateHandle asks (a bitmap's canvas
// paints on the bitmap's own memory), or whoever owns a painter attaches it
// for a while with SetHandle - a control does that for its paint event:
//
//     canvas->SetHandle(&painter);   // painter active on the widget
//     control->Paint();              // draws through canvas
//     canvas->SetHandle(nullptr);
//
// A plain TCanvas with nothing attached raises EInvalidOperation when asked to
// draw. The pen, brush and font are applied to the painter at every call, so
// the painter's own pen and brush do not matter.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Owned by the canvas; the setters copy.
    TPen* Pen() const { return FPen; }
    void SetPen(TPen* pen);
    TBrush* Brush() const { return FBrush; }
    void SetBrush(TBrush* brush);
    TFont* Font() const { return FFont; }
    void SetFont(TFont* font);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);  // from PenPos, then PenPos = (x, y)
    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(const TPoint& pos) { FPenPos = pos; }

    void FillRect(const TRect& rect);   // brush only
    void FrameRect(const TRect& rect);  // a 1-pixel border in the brush colour
    // Outline with the pen, inside with the brush.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    // The ellipse that fits the rectangle as Rectangle draws it.
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void Polygon(const std::vector<TPoint>& points);   // closed, filled with the brush
    void Polyline(const std::vector<TPoint>& points);  // open; PenPos unchanged

    // Text in the font's colour; a solid brush fills the text's cell first.
    // TextOut moves PenPos to (x + TextWidth(text), y).
    void TextOut(int x, int y, const String& text);
    // Text clipped to rect; a solid brush fills the whole rect first.
    void TextRect(const TRect& rect, int x, int y, const String& text);
    // Size in pixels of the text in the current font; no handle needed.
    int TextWidth(const String& text);
    int TextHeight(const String& text);

    // The graphic at its own size with its top-left corner at (x, y).
    void Draw(int x, int y, TGraphic* graphic);
    // The whole graphic scaled into rect. Bitmaps are scaled by picking, for
    // each target pixel, the source pixel under its centre: no averaging.
    void StretchDraw(const TRect& rect, TGraphic* graphic);

    // clNone outside the surface or where the surface cannot be read back.
    TColor Pixels(int x, int y);
    void SetPixels(int x, int y, TColor color);
    // The part of the surface drawing can reach (needs the handle).
    TRect ClipRect();

    // A lock that the owning thread may take again; other threads wait.
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const { return FLockCount; }

    // The painter, asking CreateHandle for one when none is attached. A
    // bitmap's painter lasts until the bitmap's size or format changes; take
    // it anew for each use rather than keeping it.
    QPainter* Handle();
    // Attaches a painter the caller keeps (null detaches). The canvas never
    // ends or deletes it.
    void SetHandle(QPainter* painter);
    bool HandleAllocated() const { return FPainter != nullptr; }

    // Raised after every drawing operation.
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }

protected:
    // Asked for a painter when an operation needs one; attach it with
    // SetHandle. The base raises EInvalidOperation.
    virtual void CreateHandle();
    // Reads one pixel of the surface; the base reads painters on images and
    // gives clNone for anything else.
    virtual TColor GetPixel(int x, int y);
    // After every drawing operation; raises OnChange.
    virtual void Changed();

private:
    QPainter* RequirePainter(bool withPen, bool withBrush);

    TPen* FPen;
    TBrush* FBrush;
    TFont* FFont;
    TPoint FPenPos;
    QPainter* FPainter = nullptr;
    std::recursive_mutex FMutex;
    int FLockCount = 0;
    TNotifyEvent FOnChange;
};
