/*
 * Provides drawing on a QPainter that the canvas obtains lazily: Handle() calls the virtual
 * CreateHandle, which a subclass answers through SetHandle; the base version throws. Each drawing
 * call first goes through RequirePainter, which resets the painter's render state and sets pen and
 * brush from the canvas's own TPen and TBrush. It then draws and calls Changed, which fires
 * FOnChange. The canvas owns its pen, brush and font, and the setters pass settings into them
 * through Assign. Lock and Unlock wrap a mutex and keep a count of holders.
 */
#include "graphics/Canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include "base/Exceptions.h"
#include "graphics/Graphic.h"
#include "graphics/QtBridge.h"

// These three objects are owned here and deleted in the destructor.
TCanvas::TCanvas() : FPen(new TPen), FBrush(new TBrush), FFont(new TFont) {}

TCanvas::~TCanvas()
{
    delete FFont;
    delete FBrush;
    delete FPen;
}

// The canvas keeps its own object; the argument only supplies settings through Assign and stays
// the caller's.
void TCanvas::SetPen(TPen* pen) { FPen->Assign(pen); }
void TCanvas::SetBrush(TBrush* brush) { FBrush->Assign(brush); }
void TCanvas::SetFont(TFont* font) { FFont->Assign(font); }

static Qt::PenStyle QtPenStyle(TPenStyle style)
{
    switch (style) {
    case psSolid: return Qt::SolidLine;
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: break;
    }
    // psClear, and any value not listed, draws no line.
    return Qt::NoPen;
}

QPainter* TCanvas::RequirePainter(bool withPen, bool withBrush)
{
    // The painter is shared by all operations, and some of them change its pen. So every call sets
    // the whole state again rather than trusting what the last call left. Antialiasing stays off
    // so edges fall on whole pixels.
    QPainter* painter = Handle();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (withPen && FPen->Style() != psClear) {
        QPen pen(ToQColor(FPen->Color()), FPen->Width(), QtPenStyle(FPen->Style()));
        // A 1-pixel line without its end point; wider ones as the desktop's
        // geometric pens: round ends and joins.
        if (FPen->Width() == 1) {
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
        } else {
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        }
        painter->setPen(pen);
    } else {
        painter->setPen(Qt::NoPen);
    }
    // Only solid brushes fill; every other brush style fills nothing.
    if (withBrush && FBrush->Style() == bsSolid)
        painter->setBrush(ToQColor(FBrush->Color()));
    else
        painter->setBrush(Qt::NoBrush);
    return painter;
}

// Only records the start of the next LineTo; it draws nothing and does not call Changed.
void TCanvas::MoveTo(int x, int y) { FPenPos = Point(x, y); }

void TCanvas::LineTo(int x, int y)
{
    QPainter* painter = RequirePainter(true, false);
    // With a 1-pixel pen the flat cap leaves out the end point, so lines joined end to start do
    // not draw the shared pixel twice.
    painter->drawLine(QPoint(FPenPos.X, FPenPos.Y), QPoint(x, y));
    FPenPos = Point(x, y);
    Changed();
}

void TCanvas::FillRect(const TRect& rect)
{
    QPainter* painter = RequirePainter(false, false);
    // A brush that is not solid fills nothing, but Changed still fires.
    if (FBrush->Style() == bsSolid && !rect.IsEmpty())
        painter->fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), ToQColor(FBrush->Color()));
    Changed();
}

void TCanvas::FrameRect(const TRect& rect)
{
    QPainter* painter = RequirePainter(false, false);
    if (!rect.IsEmpty()) {
        const QColor color = ToQColor(FBrush->Color());
        const int w = rect.Width(), h = rect.Height();
        // Four 1-pixel strips in the brush colour. Right and bottom are exclusive, so rect (0, 0,
        // 10, 5) frames row 4 and column 9.
        painter->fillRect(QRect(rect.Left, rect.Top, w, 1), color);
        painter->fillRect(QRect(rect.Left, rect.Bottom - 1, w, 1), color);
        painter->fillRect(QRect(rect.Left, rect.Top, 1, h), color);
        painter->fillRect(QRect(rect.Right - 1, rect.Top, 1, h), color);
    }
    Changed();
}

// Qt's outlines take in the right and bottom coordinates; ours stop before them.
void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    QPainter* painter = RequirePainter(true, true);
    if (x2 - x1 > 0 && y2 - y1 > 0) {
        // With no pen, fillRect covers exactly the area. With a pen, drawRect of width and height
        // less one spans the same pixels: (0, 0, 10, 10) becomes QRect(0, 0, 9, 9), whose outline
        // reaches pixel 9.
        if (FPen->Style() == psClear) {
            if (FBrush->Style() == bsSolid)
                painter->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ToQColor(FBrush->Color()));
        } else {
            painter->drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
        }
    }
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    QPainter* painter = RequirePainter(true, true);
    // Shrunk by one pixel for the same reason as in Rectangle.
    if (x2 - x1 > 0 && y2 - y1 > 0) painter->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    Changed();
}

static QPolygon ToQPolygon(const std::vector<TPoint>& points)
{
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const TPoint& p : points) polygon << QPoint(p.X, p.Y);
    return polygon;
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    QPainter* painter = RequirePainter(true, true);
    // The polygon is closed and filled with the brush; an empty point list draws nothing.
    if (!points.empty()) painter->drawPolygon(ToQPolygon(points));
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    QPainter* painter = RequirePainter(true, false);
    // A polyline needs at least two points to draw anything.
    if (points.size() > 1) painter->drawPolyline(ToQPolygon(points));
    Changed();
}

void TCanvas::TextOut(int x, int y, const String& text)
{
    QPainter* painter = RequirePainter(false, false);
    const QString qtext = QString::fromStdString(text);
    painter->setFont(ToQFont(*FFont));
    const QFontMetrics metrics(painter->font(), painter->device());
    const int width = metrics.horizontalAdvance(qtext);
    // The background box is the text's advance wide and one font cell high.
    if (FBrush->Style() == bsSolid) painter->fillRect(QRect(x, y, width, metrics.height()), ToQColor(FBrush->Color()));
    painter->setPen(ToQColor(FFont->Color()));
    // Drawing at y + ascent puts the top of the text cell at y: with an ascent of 12 and y = 10,
    // the baseline is at 22. The pen position then moves to the end of the text.
    painter->drawText(QPoint(x, y + metrics.ascent()), qtext);
    FPenPos = Point(x + width, y);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const String& text)
{
    QPainter* painter = RequirePainter(false, false);
    const QRect area(rect.Left, rect.Top, rect.Width(), rect.Height());
    // save and restore keep the clip set here from reaching later operations. IntersectClip keeps
    // any clip the painter already has.
    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
    if (FBrush->Style() == bsSolid && !rect.IsEmpty()) painter->fillRect(area, ToQColor(FBrush->Color()));
    painter->setFont(ToQFont(*FFont));
    const QFontMetrics metrics(painter->font(), painter->device());
    painter->setPen(ToQColor(FFont->Color()));
    painter->drawText(QPoint(x, y + metrics.ascent()), QString::fromStdString(text));
    painter->restore();
    Changed();
}

int TCanvas::TextWidth(const String& text)
{
    const QFont font = ToQFont(*FFont);
    const QString qtext = QString::fromStdString(text);
    // Works without creating a painter and uses the default metrics when there is none.
    if (FPainter) return QFontMetrics(font, FPainter->device()).horizontalAdvance(qtext);
    return QFontMetrics(font).horizontalAdvance(qtext);
}

int TCanvas::TextHeight(const String& text)
{
    (void)text;  // every text of a font has the height of its cell
    const QFont font = ToQFont(*FFont);
    if (FPainter) return QFontMetrics(font, FPainter->device()).height();
    return QFontMetrics(font).height();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
    if (!graphic) return;
    // Draws at the graphic's own size.
    StretchDraw(Bounds(x, y, graphic->Width(), graphic->Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic)
{
    if (!graphic) return;
    // Creates the handle even for an empty graphic, so a canvas that cannot draw throws here.
    // Changed fires even when nothing is drawn.
    RequirePainter(false, false);
    if (!graphic->Empty() && !rect.IsEmpty()) graphic->Draw(this, rect);
    Changed();
}

TColor TCanvas::Pixels(int x, int y) { return GetPixel(x, y); }

void TCanvas::SetPixels(int x, int y, TColor color)
{
    QPainter* painter = RequirePainter(false, false);
    painter->fillRect(QRect(x, y, 1, 1), ToQColor(color));
    Changed();
}

TRect TCanvas::ClipRect()
{
    QPainter* painter = Handle();
    // The device's bounds are mapped back through the inverse world transform into drawing
    // coordinates. A translation by (10, 0) on a 100 x 50 device gives Rect(-10, 0, 90, 50).
    QRect clip(0, 0, painter->device()->width(), painter->device()->height());
    clip = painter->worldTransform().inverted().mapRect(clip);
    // toAlignedRect rounds the clip outward to whole pixels.
    if (painter->hasClipping()) clip &= painter->clipBoundingRect().toAlignedRect();
    // The result is in TRect form, with the right and bottom edges exclusive.
    return Rect(clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height());
}

// Each Lock must be paired with one Unlock; FLockCount counts the current holders.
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
    // The count only rises when the lock is taken.
    if (!FMutex.try_lock()) return false;
    ++FLockCount;
    return true;
}

QPainter* TCanvas::Handle()
{
    if (!FPainter) CreateHandle();
    // This is reached when CreateHandle returns without calling SetHandle.
    if (!FPainter) throw EInvalidOperation("Canvas does not allow drawing");
    return FPainter;
}

void TCanvas::SetHandle(QPainter* painter) { FPainter = painter; }

void TCanvas::CreateHandle() { throw EInvalidOperation("Canvas does not allow drawing"); }

TColor TCanvas::GetPixel(int x, int y)
{
    // Only an image device can be read. Other devices and positions outside the image give clNone,
    // and alpha is dropped.
    if (!FPainter || FPainter->device()->devType() != QInternal::Image) return clNone;
    const auto* image = static_cast<const QImage*>(FPainter->device());
    if (!image->valid(x, y)) return clNone;
    const QRgb rgb = image->pixel(x, y);
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

void TCanvas::Changed()
{
    // FOnChange is optional; without one, a change notifies no one.
    if (FOnChange) FOnChange(this);
}
