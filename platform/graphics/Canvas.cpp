#include "graphics/Canvas.h"

#include "base/Exceptions.h"
#include "graphics/Graphic.h"

TCanvas::TCanvas() : FPen(new TPen), FBrush(new TBrush), FFont(new TFont) {}

TCanvas::~TCanvas()
{
    delete FFont;
    delete FBrush;
    delete FPen;
}

void TCanvas::SetPen(TPen* pen) { FPen->Assign(pen); }
void TCanvas::SetBrush(TBrush* brush) { FBrush->Assign(brush); }
void TCanvas::SetFont(TFont* font) { FFont->Assign(font); }

void TCanvas::MoveTo(int x, int y) { FPenPos = Point(x, y); }
void TCanvas::LineTo(int x, int y) { FPenPos = Point(x, y); }
void TCanvas::FillRect(const TRect&) {}
void TCanvas::FrameRect(const TRect&) {}
void TCanvas::Rectangle(int, int, int, int) {}
void TCanvas::Ellipse(int, int, int, int) {}
void TCanvas::Polygon(const std::vector<TPoint>&) {}
void TCanvas::Polyline(const std::vector<TPoint>&) {}
void TCanvas::TextOut(int x, int y, const String&) { FPenPos = Point(x, y); }
void TCanvas::TextRect(const TRect&, int, int, const String&) {}
int TCanvas::TextWidth(const String&) { return 0; }
int TCanvas::TextHeight(const String&) { return 0; }
void TCanvas::Draw(int, int, TGraphic*) {}
void TCanvas::StretchDraw(const TRect&, TGraphic*) {}
TColor TCanvas::Pixels(int x, int y) { return GetPixel(x, y); }
void TCanvas::SetPixels(int, int, TColor) {}
TRect TCanvas::ClipRect() { return TRect(); }

void TCanvas::Lock()
{
    FMutex.lock();
    ++FLockCount;
}

void TCanvas::Unlock()
{
    --FLockCount;
    FMutex.unlock();
}

bool TCanvas::TryLock()
{
    if (!FMutex.try_lock()) return false;
    ++FLockCount;
    return true;
}

QPainter* TCanvas::Handle()
{
    if (!FPainter) CreateHandle();
    return FPainter;
}

void TCanvas::SetHandle(QPainter* painter) { FPainter = painter; }

void TCanvas::CreateHandle() { throw EInvalidOperation("Canvas does not allow drawing"); }

TColor TCanvas::GetPixel(int, int) { return clNone; }

void TCanvas::Changed()
{
    if (FOnChange) FOnChange(nullptr);
}

QPainter* TCanvas::RequirePainter(bool, bool) { return Handle(); }
