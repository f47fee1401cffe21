/*
 * Plays the records of an enhanced metafile onto a QPainter, scaled so that the metafile's frame
 * fills a target rectangle. PlayEmf saves the painter and builds a TPlayer. Play walks the records
 * from the end of the header until EMR_EOF, and PlayRecord dispatches each one by type. TDcState
 * holds the device-context state; SAVEDC pushes a copy onto FSaved and RESTOREDC takes one back.
 * Created objects live in FObjects, keyed by the record's object index. Points go from logical
 * units to reference-device pixels through TEmfMapping, then to the painter through
 * FDeviceToTarget. Open paths and clips are kept in device pixels. A damaged record throws
 * EInvalidGraphic, which ends playback and leaves what was already drawn.
 */
#include "graphics/EmfPlayer.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "graphics/EmfDib.h"
#include "graphics/EmfImage.h"
#include "graphics/EmfMapping.h"
#include "graphics/EmfObjects.h"
#include "graphics/EmfReader.h"
#include "graphics/EmfRecords.h"
#include "graphics/EmfText.h"
#include "graphics/Graphic.h"
#include "graphics/QtBridge.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// Play catches this exception and stops at the record that raised it.
[[noreturn]] void DamagedRecord() { throw EInvalidGraphic("The metafile has a damaged record."); }

// QTransform uses the same row-vector layout (m11, m12, m21, m22, dx, dy), so the fields map
// across one to one.
QTransform ToQTransform(const TEmfXForm& x) { return QTransform(x.M11, x.M12, x.M21, x.M22, x.Dx, x.Dy); }

// Six consecutive 32-bit floats, 24 bytes in all.
TEmfXForm ReadXForm(const TEmfRecord& r, uint32_t offset)
{
    TEmfXForm x;
    x.M11 = r.Float(offset);
    x.M12 = r.Float(offset + 4);
    x.M21 = r.Float(offset + 8);
    x.M22 = r.Float(offset + 12);
    x.Dx = r.Float(offset + 16);
    x.Dy = r.Float(offset + 20);
    return x;
}

QRectF BoxRect(const TEmfRect& box)
{
    // normalized gives a positive size even when a record stores right < left or bottom < top.
    return QRectF(QPointF(box.Left, box.Top), QPointF(box.Right, box.Bottom)).normalized();
}

// The angle, in Qt's degrees, of the point's direction from the centre of the
// ellipse in box, measured as if the ellipse were a circle.
double EllipseAngle(const QRectF& box, QPointF p)
{
    // Dividing by the width and height turns the ellipse into a circle, so the angle matches the
    // parameter that Qt's arcTo takes. The 1e-9 floor avoids dividing by a zero-width box.
    // Example: box (0, 0, 200, 100) and point (100, 0) give dx = 0 and dy = -0.5, and atan2(0.5,
    // 0) gives 90 degrees. The y sign is flipped because Qt's angles grow counter-clockwise on a
    // y-down surface.
    double dx = (p.x() - box.center().x()) / std::max(box.width(), 1e-9);
    double dy = (p.y() - box.center().y()) / std::max(box.height(), 1e-9);
    // A point at the centre has no direction, so it maps to 0 degrees.
    if (dx == 0 && dy == 0) return 0;
    return std::atan2(-dy, dx) * 180 / Pi;
}

// A ternary raster operation's function of pattern (0xF0), source (0xCC) and
// destination (0xAA), as a truth table.
uint8_t RopFunction(uint32_t rop) { return uint8_t(rop >> 16); }
// The mask 0x33 picks the table entries where source is 0, and shifting by 2 brings each matching
// source-1 entry onto them. Equal halves mean the source makes no difference. Example: 0xCC gives
// (0xCC >> 2) & 0x33 = 0x33, while 0xCC & 0x33 = 0, so it uses the source. 0xF0 gives 0x30 on both
// sides, so it does not.
bool UsesSource(uint8_t f) { return ((f >> 2) & 0x33) != (f & 0x33); }
// The same test for pattern, shifting by 4. Example: 0x5A gives 0x05 against 0x0A, so it uses the
// pattern; 0xCC gives 0x0C on both sides, so it does not.
bool UsesPattern(uint8_t f) { return ((f >> 4) & 0x0F) != (f & 0x0F); }

// Whether the path is one rectangle with sides along the target's axes.
bool IsUprightBox(const QPainterPath& path, const QTransform& toTarget)
{
    // addRect yields 5 elements (a move and four lines), so a path with more elements cannot be a
    // single box.
    if (path.elementCount() > 5) return false;
    QPolygonF polygon = path.toFillPolygon(toTarget);
    if (polygon.size() < 4 || polygon.size() > 5) return false;
    for (int i = 0; i < polygon.size(); ++i) {
        QPointF d = polygon[(i + 1) % polygon.size()] - polygon[i];
        // A side that moves along both axes is slanted, so a rotated or sheared rectangle fails
        // here.
        if (std::fabs(d.x()) > 1e-6 && std::fabs(d.y()) > 1e-6) return false;
    }
    return true;
}

// Everything SAVEDC keeps.
struct TDcState {
    // SAVEDC copies this whole struct, including the mapping and the clip path, and RESTOREDC
    // copies it back.
    TEmfMapping Mapping;
    TEmfPen Pen;
    TEmfBrush Brush;
    TEmfFont Font;
    uint32_t TextColor = 0;
    uint32_t BkColor = 0xFFFFFF;
    uint32_t BkMode = OPAQUE;
    uint32_t PolyFillMode = ALTERNATE;
    uint32_t TextAlign = 0;
    uint32_t Rop2 = R2_COPYPEN;
    uint32_t ArcDirection = AD_COUNTERCLOCKWISE;
    double MiterLimit = 10;
    QPointF Position;  // logical
    // When Clipped is false, Clip is ignored and only the target clip applies.
    bool Clipped = false;
    // The clip is kept in device pixels, so later changes to the mapping do not move it.
    QPainterPath Clip;  // device pixels

    // TEmfMapping has no default constructor, so the state is always built from an initial
    // mapping.
    explicit TDcState(const TEmfMapping& mapping) : Mapping(mapping) {}
};

// The size of a record's point coordinates.
enum class TPoints { Int32, Int16 };
// What a record's points make: a closed polygon is filled and outlined, the
// others are outlined only.
enum class TFigure { Polyline, Polygon, Bezier };
// Where a figure starts: at its first point, or at the current position,
// which it then leaves at its last point (the ...TO records).
enum class TStart { AtFirstPoint, AtPosition };
// The part of an elliptical arc a record draws: the arc alone, closed by a
// chord, or closed through the centre.
enum class TArc { Open, Chord, Pie };
// How a shape is painted: outlined with the pen, filled with the brush, or both.
enum class TPaint { Stroke, Fill, FillAndStroke };
// The characters of a text record: 8-bit or UTF-16.
enum class TChars { Ansi, Wide };

// Holds references to the reader and the painter, so both must outlive the player. One player is
// used for one playback.
class TPlayer {
public:
    TPlayer(const TEmfReader& reader, QPainter& painter, const QRectF& target);
    void Play();

private:
    void PlayRecord(const TEmfRecord& r);

    // Coordinates
    QTransform LogicalToDevice() const { return ToQTransform(FState.Mapping.LogicalToDevice()); }
    // QTransform applies the left operand first: logical units to device pixels, then device
    // pixels to the painter.
    QTransform LogicalToTarget() const { return LogicalToDevice() * FDeviceToTarget; }
    std::vector<QPointF> ReadPoints(const TEmfRecord& r, uint32_t offset, uint32_t count, TPoints size) const;

    // Pens and brushes onto the painter; false when nothing would show.
    bool PreparePen();
    bool PrepareBrush();
    QImage PatternImage(const TEmfBrush& brush);
    void ApplyRop2();
    void ApplyClip();

    // Shapes: drawn, or added to the path while one is open.
    void DrawShape(const QPainterPath& shape, TPaint paint);
    void DrawPolyRecord(const TEmfRecord& r, TPoints size, TFigure figure, TStart start);
    void DrawPolyPolyRecord(const TEmfRecord& r, TPoints size, TFigure figure);
    void DrawArcRecord(const TEmfRecord& r, TArc arc);
    void DrawAngleArc(const TEmfRecord& r);
    void LineTo(QPointF p);
    QPainterPath ArcPath(const QRectF& box, QPointF start, QPointF end, bool connect, TArc arc) const;

    // Paths
    void EndPathDrawing(TPaint paint);
    void WidenPath();
    QPainterPath TakePath();

    // Clipping
    void CombineClip(const QPainterPath& deviceArea, uint32_t mode);
    void SelectClipRegion(const TEmfRecord& r);

    // Text and bitmaps
    void DrawText(const TEmfRecord& r, TChars chars);
    void DrawBitmap(const TEmfRecord& r);
    // operation: the boolean function of a ternary raster operation.
    void FillWithRop(const QRectF& logicalRect, uint8_t operation);
    void DrawImage(const QImage& image, const QRectF& source, const QRectF& dest, uint8_t operation);
    void DrawAlphaBlend(const TEmfRecord& r);
    void DrawGradient(const TEmfRecord& r);
    void SetPixel(const TEmfRecord& r);

    void RestoreDc(int32_t which);
    void SelectObject(uint32_t index);

    const TEmfReader& FReader;
    QPainter& FPainter;
    QTransform FTargetBase;      // the painter's own transform
    QTransform FDeviceToTarget;  // reference device pixels to the painter's pixels
    QPainterPath FTargetClip;    // the painter's clip and the target rectangle
    // Without raster-op support, raster operations fall back to plain copying or are skipped.
    bool FRasterOps;
    TDcState FState;
    // The stack of SAVEDC states. RestoreDc only ever shrinks it.
    std::vector<TDcState> FSaved;
    // Creating a record with an existing index replaces the object stored there.
    std::unordered_map<uint32_t, TEmfObject> FObjects;
    // The address of the first byte of the last decoded pattern record. It is compared only as an
    // address and never read.
    const uint8_t* FPatternKey = nullptr;
    QImage FPattern;
    // While this is set, shapes are added to FPath instead of being drawn.
    bool FInPath = false;
    QPainterPath FPath;  // device pixels
};

// Without a positive size in the header, 96 dpi is assumed: 96 / 25.4, about 3.78 pixels per mm.
double PixelsPerMm(int32_t pixels, int32_t mm) { return pixels > 0 && mm > 0 ? double(pixels) / mm : 96 / 25.4; }

// Used in the constructor's initialiser list because FState needs a mapping before the constructor
// body runs.
TEmfMapping InitialMapping(const TEmfHeader& h)
{
    return TEmfMapping(PixelsPerMm(h.DevicePixelsX, h.DeviceMmX), PixelsPerMm(h.DevicePixelsY, h.DeviceMmY));
}

TPlayer::TPlayer(const TEmfReader& reader, QPainter& painter, const QRectF& target)
    : FReader(reader), FPainter(painter), FState(InitialMapping(reader.Header()))
{
    const TEmfHeader& h = reader.Header();
    double ppmX = PixelsPerMm(h.DevicePixelsX, h.DeviceMmX), ppmY = PixelsPerMm(h.DevicePixelsY, h.DeviceMmY);
    // The frame is inclusive-inclusive in 0.01 mm.
    double frameLeft = h.Frame.Left * ppmX / 100, frameTop = h.Frame.Top * ppmY / 100;
    // The + 1 counts both inclusive edges: a frame from 0 to 999 spans 1000 units.
    double frameWidth = (double(h.Frame.Right) - h.Frame.Left + 1) * ppmX / 100;
    double frameHeight = (double(h.Frame.Bottom) - h.Frame.Top + 1) * ppmY / 100;
    // An empty or inverted frame would make the scale divide by zero or flip the picture, so it is
    // given a size of 1 pixel.
    if (frameWidth <= 0) frameWidth = 1;
    if (frameHeight <= 0) frameHeight = 1;
    FTargetBase = painter.transform();
    // The frame's corner is moved to the origin, the frame is scaled to the target's size, the
    // result is moved onto the target's corner, and finally the painter's own transform is
    // applied. Example: a frame 378 pixels wide drawn into a target 100 wide scales by about
    // 0.265.
    FDeviceToTarget = QTransform::fromTranslate(-frameLeft, -frameTop) *
                      QTransform::fromScale(target.width() / frameWidth, target.height() / frameHeight) *
                      QTransform::fromTranslate(target.left(), target.top()) * FTargetBase;
    // Records outside the frame cannot spill past the target. FTargetClip keeps this combined clip
    // so that ApplyClip can restore it.
    FPainter.setClipRect(target, Qt::IntersectClip);
    FTargetClip = FPainter.clipPath();
    FRasterOps = painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

void TPlayer::Play()
{
    FPainter.setRenderHint(QPainter::Antialiasing);
    // The first record starts right after the header, whose Size field gives its length in bytes.
    uint64_t offset = FReader.Header().Size;
    TEmfRecord record;
    // Playback ends at EMR_EOF or when ReadRecord fails.
    while (FReader.ReadRecord(offset, record) && record.Type() != EMR_EOF) {
        try {
            PlayRecord(record);
        } catch (const EInvalidGraphic&) {
            return;  // a damaged record ends the picture
        }
        offset += record.Size();
    }
}

std::vector<QPointF> TPlayer::ReadPoints(const TEmfRecord& r, uint32_t offset, uint32_t count, TPoints size) const
{
    // Int16 points take 4 bytes and Int32 points take 8.
    bool small = size == TPoints::Int16;
    uint32_t bytes = small ? 4 : 8;
    // The whole array is checked before reading. The 64-bit offset keeps i * bytes from wrapping.
    r.Require(offset, count, bytes);
    std::vector<QPointF> points;
    points.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t at = offset + uint64_t(i) * bytes;
        if (small)
            points.emplace_back(r.Int16(at), r.Int16(at + 2));
        else
            points.emplace_back(r.Int32(at), r.Int32(at + 4));
    }
    return points;
}

bool TPlayer::PreparePen()
{
    const TEmfPen& pen = FState.Pen;
    // R2_NOP leaves the destination unchanged, so there is nothing to stroke.
    if (pen.IsNull() || FState.Rop2 == R2_NOP) return false;
    QColor color = ToQColor(pen.Color);
    // R2_BLACK and R2_WHITE ignore the pen's colour.
    if (FState.Rop2 == R2_BLACK) color = Qt::black;
    if (FState.Rop2 == R2_WHITE) color = Qt::white;
    // Lines never get thinner than one pixel of the target. A geometric pen
    // that would be thinner is drawn one pixel wide with the ink it would
    // have covered, so hairlines of a scaled-down picture stay light.
    double targetWidth = pen.Width * std::sqrt(std::fabs(LogicalToTarget().determinant()));
    bool cosmetic = targetWidth < 1;
    // A pen of width 0 keeps full alpha. The 0.2 floor keeps very thin lines visible.
    if (cosmetic && pen.Width > 0) color.setAlphaF(float(std::max(targetWidth, 0.2)));
    QPen qpen(color);
    if (cosmetic) {
        qpen.setCosmetic(true);
        qpen.setWidthF(1);
    } else {
        qpen.setWidthF(pen.Width);
    }
    switch (pen.Style & PS_STYLE_MASK) {
    case PS_DASH: qpen.setStyle(Qt::DashLine); break;
    case PS_DOT:
    case PS_ALTERNATE: qpen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: qpen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: qpen.setStyle(Qt::DashDotDotLine); break;
    case PS_USERSTYLE: {
        QList<qreal> pattern;
        // Qt measures dashes in pen widths, so logical lengths are divided by the width. Example:
        // width 4 with dashes 12 and 4 gives 3 and 1. For a cosmetic pen the divisor is 1. The 0.1
        // floor keeps zero-length entries out of the pattern.
        double width = cosmetic ? 1 : std::max(pen.Width, 1e-9);
        for (double d : pen.Dashes) pattern.append(std::max(d / width, 0.1));
        // Qt needs dash and gap pairs, so an odd list repeats its last entry: 3, 1, 2 becomes 3,
        // 1, 2, 2. An empty list leaves the line solid.
        if (pattern.size() % 2) pattern.append(pattern.back());
        if (!pattern.isEmpty()) qpen.setDashPattern(pattern);
        break;
    }
    default: break;
    }
    // Geometric and wide pens take their cap and join bits, with round as the default. All others
    // draw with flat caps and miter joins.
    if (pen.Style & PS_GEOMETRIC || pen.Width > 1) {
        switch (pen.Style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: qpen.setCapStyle(Qt::SquareCap); break;
        case PS_ENDCAP_FLAT: qpen.setCapStyle(Qt::FlatCap); break;
        default: qpen.setCapStyle(Qt::RoundCap); break;
        }
        switch (pen.Style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: qpen.setJoinStyle(Qt::BevelJoin); break;
        case PS_JOIN_MITER: qpen.setJoinStyle(Qt::MiterJoin); break;
        default: qpen.setJoinStyle(Qt::RoundJoin); break;
        }
    } else {
        qpen.setCapStyle(Qt::FlatCap);
        qpen.setJoinStyle(Qt::MiterJoin);
    }
    qpen.setMiterLimit(FState.MiterLimit);
    FPainter.setPen(qpen);
    return true;
}

QImage TPlayer::PatternImage(const TEmfBrush& brush)
{
    // The last pattern is kept: brushes are used many times over.
    const uint8_t* key = brush.Pattern.Size() ? brush.Pattern.Bytes(0, 1) : nullptr;
    if (key != FPatternKey) {
        TEmfDib dib;
        FPattern = DecodeEmfPattern(brush, dib) ? EmfDibImage(dib, TDibAlpha::Drop) : QImage();
        FPatternKey = key;
    }
    return FPattern;
}

bool TPlayer::PrepareBrush()
{
    const TEmfBrush& brush = FState.Brush;
    if (brush.IsNull() || FState.Rop2 == R2_NOP) return false;
    QColor color = ToQColor(brush.Color);
    if (FState.Rop2 == R2_BLACK) color = Qt::black;
    if (FState.Rop2 == R2_WHITE) color = Qt::white;
    QBrush qbrush(color);
    if (brush.Style == BS_HATCHED) {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // A hatch index above 5 falls back to a solid fill.
        qbrush.setStyle(brush.Hatch < 6 ? hatches[brush.Hatch] : Qt::SolidPattern);
    } else if (brush.Style >= BS_PATTERN) {
        QImage image = PatternImage(brush);
        // An undecodable pattern leaves the shape unfilled.
        if (image.isNull()) return false;
        if (brush.Mono) {
            // Black pixels take the text colour, white ones the background.
            image = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] = ToQColor((line[x] & 0xFFFFFF) ? FState.BkColor : FState.TextColor).rgb();
            }
        }
        qbrush = QBrush(image);
        // Patterns keep their pixel size and line up with the target.
        qbrush.setTransform(FPainter.transform().inverted() * FTargetBase);
    }
    FPainter.setBrush(qbrush);
    return true;
}

void TPlayer::ApplyRop2()
{
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    // Without raster-op support, every mode draws as a plain copy. R2_COPYPEN, R2_BLACK, R2_WHITE
    // and R2_NOP also use SourceOver; PreparePen and PrepareBrush handle black, white and no-op
    // through colour or by skipping the drawing.
    if (FRasterOps) {
        switch (FState.Rop2) {
        case R2_NOT: mode = QPainter::RasterOp_NotDestination; break;
        case R2_XORPEN: mode = QPainter::RasterOp_SourceXorDestination; break;
        case R2_NOTXORPEN: mode = QPainter::RasterOp_NotSourceXorDestination; break;
        case R2_MASKPEN: mode = QPainter::RasterOp_SourceAndDestination; break;
        case R2_MERGEPEN: mode = QPainter::RasterOp_SourceOrDestination; break;
        case R2_NOTCOPYPEN: mode = QPainter::RasterOp_NotSource; break;
        case R2_NOTMASKPEN: mode = QPainter::RasterOp_NotSourceOrNotDestination; break;
        case R2_NOTMERGEPEN: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
        case R2_MASKPENNOT: mode = QPainter::RasterOp_SourceAndNotDestination; break;
        case R2_MASKNOTPEN: mode = QPainter::RasterOp_NotSourceAndDestination; break;
        case R2_MERGENOTPEN: mode = QPainter::RasterOp_NotSourceOrDestination; break;
        case R2_MERGEPENNOT: mode = QPainter::RasterOp_SourceOrNotDestination; break;
        default: break;
        }
    }
    FPainter.setCompositionMode(mode);
}

void TPlayer::ApplyClip()
{
    // setClipPath reads the path in the current transform, so each transform is set before its
    // clip. Replacing rather than intersecting first drops any earlier state clip. The painter's
    // transform is left changed, so callers set their own before drawing.
    FPainter.setTransform(FTargetBase);
    FPainter.setClipPath(FTargetClip);
    if (FState.Clipped) {
        FPainter.setTransform(FDeviceToTarget);
        FPainter.setClipPath(FState.Clip, Qt::IntersectClip);
    }
}

void TPlayer::DrawShape(const QPainterPath& shape, TPaint paint)
{
    if (FInPath) {
        // Shapes in an open path are mapped with the mapping in effect when the record plays, not
        // the mapping at the time of the later fill or stroke.
        FPath.addPath(LogicalToDevice().map(shape));
        return;
    }
    QTransform toTarget = LogicalToTarget();
    FPainter.setTransform(toTarget);
    ApplyRop2();
    // The gaps of hatches and of dashed lines show the background colour in
    // the opaque background mode.
    FPainter.setBackgroundMode(FState.BkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    FPainter.setBackground(ToQColor(FState.BkColor));
    QPainterPath path = shape;
    // ALTERNATE and any other value draw with the odd-even rule.
    path.setFillRule(FState.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    // The fill comes first so the outline is drawn over its edge.
    if (paint != TPaint::Stroke && PrepareBrush()) {
        // Boxes keep hard edges, as on the desktop: boxes that abut (the
        // bands of a gradient) then leave no seams between them.
        bool box = IsUprightBox(path, toTarget);
        FPainter.setRenderHint(QPainter::Antialiasing, !box);
        FPainter.setPen(Qt::NoPen);
        FPainter.drawPath(path);
        // Antialiasing is switched back on so later drawing stays smooth.
        FPainter.setRenderHint(QPainter::Antialiasing, true);
    }
    if (paint != TPaint::Fill && PreparePen()) {
        // Lines of an odd number of pixels run through pixel centres, as
        // on the desktop, instead of straddling two rows.
        const QPen& pen = FPainter.pen();
        // A cosmetic pen is 1 target pixel wide; a geometric one is its logical width times the
        // mean scale.
        double width = pen.isCosmetic() ? 1 : pen.widthF() * std::sqrt(std::fabs(toTarget.determinant()));
        // Example: a width of 1 rounds to odd and is shifted half a pixel; a width of 2 is not
        // shifted. The shift comes after toTarget, so it is in target pixels.
        if (std::lround(width) % 2 == 1) FPainter.setTransform(toTarget * QTransform::fromTranslate(0.5, 0.5));
        FPainter.setBrush(Qt::NoBrush);
        FPainter.drawPath(path);
    }
}

void TPlayer::LineTo(QPointF p)
{
    if (FInPath) {
        QPointF d = LogicalToDevice().map(p);
        // An empty path first gets the current position, so the segment starts where the pen is.
        if (FPath.elementCount() == 0) FPath.moveTo(LogicalToDevice().map(FState.Position));
        FPath.lineTo(d);
    } else {
        QPainterPath line(FState.Position);
        line.lineTo(p);
        DrawShape(line, TPaint::Stroke);
    }
    // The position is kept in logical units.
    FState.Position = p;
}

void TPlayer::DrawPolyRecord(const TEmfRecord& r, TPoints size, TFigure figure, TStart start)
{
    // The count is at 24, after the bounds, and the points start at 28.
    uint32_t count = r.UInt32(24);
    std::vector<QPointF> points = ReadPoints(r, 28, count, size);
    // A record without points draws nothing and leaves the current position unchanged.
    if (points.empty()) return;
    bool fromPosition = start == TStart::AtPosition;
    bool closed = figure == TFigure::Polygon;
    size_t first = 0;
    QPainterPath path;
    // The ...TO records start from the current position, so every point is a destination. The
    // others use the first point as the start.
    if (fromPosition) {
        path.moveTo(FState.Position);
    } else {
        path.moveTo(points[0]);
        first = 1;
    }
    if (figure == TFigure::Bezier) {
        size_t i = first;
        // Each Bezier takes a triple of two control points and an end point. Left-over points
        // become straight lines. Example: 7 points with first = 1 make curves from points 1 to 3
        // and 4 to 6. An 8th point would become a line.
        for (; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
        for (; i < points.size(); ++i) path.lineTo(points[i]);
    } else {
        for (size_t i = first; i < points.size(); ++i) path.lineTo(points[i]);
    }
    if (fromPosition) FState.Position = points.back();
    if (closed) path.closeSubpath();
    if (FInPath) {
        // Joins the figure already open in the path.
        QPainterPath device = LogicalToDevice().map(path);
        // A ...TO figure continues the open subpath. Starting from index 1 skips its moveTo, and a
        // CurveToElement is followed by its two data elements.
        if (fromPosition && FPath.elementCount() > 0) {
            for (int i = 1; i < device.elementCount(); ++i) {
                const QPainterPath::Element& e = device.elementAt(i);
                if (e.type == QPainterPath::CurveToElement && i + 2 < device.elementCount()) {
                    FPath.cubicTo(e, device.elementAt(i + 1), device.elementAt(i + 2));
                    i += 2;
                } else {
                    FPath.lineTo(e);
                }
            }
        } else {
            // Otherwise the figure starts a subpath of its own, at its moveTo.
            FPath.addPath(device);
        }
        return;
    }
    DrawShape(path, closed ? TPaint::FillAndStroke : TPaint::Stroke);
}

void TPlayer::DrawPolyPolyRecord(const TEmfRecord& r, TPoints size, TFigure figure)
{
    uint32_t polygons = r.UInt32(24);
    uint32_t total = r.UInt32(28);
    // The per-polygon counts start at 32, and the points follow them.
    r.Require(32, polygons, 4);
    uint64_t pointsOffset = 32 + uint64_t(polygons) * 4;
    std::vector<QPointF> points = ReadPoints(r, uint32_t(pointsOffset), total, size);
    bool closed = figure == TFigure::Polygon;
    QPainterPath path;
    uint64_t next = 0;
    for (uint32_t p = 0; p < polygons; ++p) {
        uint32_t n = r.UInt32(32 + 4 * uint64_t(p));
        // next never exceeds total, so total - next cannot wrap. Counts that add up to more than
        // total points stop playback.
        if (n > total - next) DamagedRecord();
        // A polygon with no points is skipped. The current position is not changed.
        if (n == 0) continue;
        path.moveTo(points[next]);
        for (uint32_t i = 1; i < n; ++i) path.lineTo(points[next + i]);
        if (closed) path.closeSubpath();
        next += n;
    }
    DrawShape(path, closed ? TPaint::FillAndStroke : TPaint::Stroke);
}

// connect: the arc starts with a line from the current position.
QPainterPath TPlayer::ArcPath(const QRectF& box, QPointF start, QPointF end, bool connect, TArc arc) const
{
    double a0 = EllipseAngle(box, start), a1 = EllipseAngle(box, end);
    // The direction holds on the device, where a mirrored mapping turns it.
    bool counterClockwise = FState.ArcDirection != AD_CLOCKWISE;
    // A mirrored mapping has a negative determinant and reverses on the device the direction seen
    // in logical units, so the direction is flipped.
    if (LogicalToDevice().determinant() < 0) counterClockwise = !counterClockwise;
    double sweep = a1 - a0;
    // Counter-clockwise sweeps fall in (0, 360] and clockwise ones in [-360, 0). Example: a0 = 350
    // and a1 = 10 give -340, which becomes 20 counter-clockwise or stays -340 clockwise. Equal
    // angles draw a full ellipse.
    if (counterClockwise) {
        while (sweep <= 0) sweep += 360;
    } else {
        while (sweep >= 0) sweep -= 360;
    }
    QPainterPath path;
    // A pie starts at the centre, so closing draws both radii. A chord closes with a straight line
    // between the ends. With connect, arcTo draws a line from the current position to the arc's
    // start.
    if (arc == TArc::Pie) {
        path.moveTo(box.center());
    } else if (connect) {
        path.moveTo(FState.Position);
    } else {
        // arcMoveTo puts the start on the ellipse, so no connecting line is drawn.
        path.arcMoveTo(box, a0);
    }
    path.arcTo(box, a0, sweep);
    if (arc != TArc::Open) path.closeSubpath();
    return path;
}

void TPlayer::DrawArcRecord(const TEmfRecord& r, TArc arc)
{
    // The box is at 8, the start point at 24 and the end point at 32.
    QRectF box = BoxRect(r.Rect(8));
    QPointF start(r.Int32(24), r.Int32(28)), end(r.Int32(32), r.Int32(36));
    bool arcTo = r.Type() == EMR_ARCTO;
    QPainterPath path = ArcPath(box, start, end, arcTo, arc);
    if (arcTo) {
        // EMR_ARCTO leaves the current position at the end of the arc.
        FState.Position = path.currentPosition();
        if (FInPath) {
            QPainterPath device = LogicalToDevice().map(path);
            // connectPath joins from FPath's current point, so an empty path first needs a
            // starting point.
            if (FPath.elementCount() == 0) FPath.moveTo(device.elementAt(0));
            FPath.connectPath(device);
            return;
        }
    }
    DrawShape(path, arc == TArc::Open ? TPaint::Stroke : TPaint::FillAndStroke);
}

void TPlayer::DrawAngleArc(const TEmfRecord& r)
{
    QPointF center(r.Int32(8), r.Int32(12));
    double radius = r.UInt32(16);
    double start = r.Float(20), sweep = r.Float(24);
    // Non-finite angles and very large radii make the record be skipped.
    if (!std::isfinite(start) || !std::isfinite(sweep) || radius > 1e9) return;
    QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path(FState.Position);
    // The path starts at the current position, so arcTo draws a line to the arc's start and then
    // the arc. The sweep is capped at ten turns either way.
    path.arcTo(box, start, std::clamp(sweep, -3600.0, 3600.0));
    FState.Position = path.currentPosition();
    if (FInPath) {
        QPainterPath device = LogicalToDevice().map(path);
        if (FPath.elementCount() == 0) FPath.moveTo(device.elementAt(0));
        FPath.connectPath(device);
        return;
    }
    DrawShape(path, TPaint::Stroke);
}

void TPlayer::WidenPath()
{
    // The outline the current pen would stroke, in device pixels.
    QPainterPathStroker stroker;
    // FPath is in device pixels, so the pen width is scaled by the mean logical-to-device factor,
    // with a floor of 1 pixel. The widened outline replaces the path, ready to be filled.
    double scale = std::sqrt(std::fabs(LogicalToDevice().determinant()));
    stroker.setWidth(std::max(FState.Pen.Width * scale, 1.0));
    stroker.setMiterLimit(FState.MiterLimit);
    FPath = stroker.createStroke(FPath);
}

QPainterPath TPlayer::TakePath()
{
    // Clears the path and ends path mode. Filling, stroking, aborting and selecting a clip path
    // all consume the path this way.
    QPainterPath path = FPath;
    FPath = QPainterPath();
    FInPath = false;
    return path;
}

void TPlayer::EndPathDrawing(TPaint paint)
{
    QPainterPath device = TakePath();
    bool invertible = false;
    // DrawShape takes logical coordinates, so the device-pixel path is mapped back. A singular
    // mapping draws nothing, and the path is discarded either way.
    QTransform toLogical = LogicalToDevice().inverted(&invertible);
    if (!invertible || device.isEmpty()) return;
    DrawShape(toLogical.map(device), paint);
}

void TPlayer::CombineClip(const QPainterPath& area, uint32_t mode)
{
    QPainterPath region = area;
    // The winding rule makes overlapping rectangles join instead of cancelling each other.
    region.setFillRule(Qt::WindingFill);
    if (mode == RGN_COPY) {
        FState.Clip = region;
    } else if (!FState.Clipped) {
        // No clip yet stands for the whole surface.
        QPainterPath whole;
        // This square, centred on the origin, stands for an unclipped surface.
        whole.addRect(-1e7, -1e7, 2e7, 2e7);
        switch (mode) {
        // AND with the whole surface is the region itself. OR leaves it whole, so the state stays
        // unclipped. XOR and DIFF leave everything except the region. Example: excluding a
        // rectangle with no clip set leaves everything but that rectangle.
        case RGN_AND: FState.Clip = region; break;
        case RGN_OR: return;
        case RGN_XOR:
        case RGN_DIFF: FState.Clip = whole.subtracted(region); break;
        // An unknown mode returns before Clipped is set.
        default: return;
        }
    } else {
        QPainterPath& clip = FState.Clip;
        switch (mode) {
        case RGN_AND: clip = clip.intersected(region); break;
        case RGN_OR: clip = clip.united(region); break;
        // XOR keeps the parts covered by exactly one of the two areas.
        case RGN_XOR: clip = clip.subtracted(region).united(region.subtracted(clip)); break;
        case RGN_DIFF: clip = clip.subtracted(region); break;
        default: return;
        }
    }
    FState.Clipped = true;
    ApplyClip();
}

void TPlayer::SelectClipRegion(const TEmfRecord& r)
{
    uint32_t dataSize = r.UInt32(8), mode = r.UInt32(12);
    // With no data, RGN_COPY removes the clip and any other mode is ignored.
    if (dataSize == 0) {
        if (mode == RGN_COPY) {
            FState.Clipped = false;
            ApplyClip();
        }
        return;
    }
    // RGNDATAHEADER (32 bytes) and its rectangles, all inside the data.
    r.Require(16, dataSize);
    if (dataSize < 32) DamagedRecord();
    uint32_t count = r.UInt32(24);
    // The rectangle count is at 24 and the rectangles start at 48, after the 32-byte header.
    // Example: dataSize 64 allows 2 rectangles. The rectangles are device pixels and go to
    // CombineClip without mapping.
    if (uint64_t(count) * 16 > dataSize - 32) DamagedRecord();
    QPainterPath area;
    for (uint32_t i = 0; i < count; ++i) {
        TEmfRect rect = r.Rect(48 + uint64_t(i) * 16);
        area.addRect(BoxRect(rect));
    }
    CombineClip(area, mode);
}

void TPlayer::DrawText(const TEmfRecord& r, TChars charSize)
{
    // Bounds, graphics mode and scales, then the text's own fields.
    TEmfTextRun run;
    // The reference point is at 36. The character count, string offset and options follow at 44,
    // 48 and 52, the rectangle at 56 and the Dx offset at 72.
    run.X = r.Int32(36);
    run.Y = r.Int32(40);
    uint32_t graphicsMode = r.UInt32(24);
    uint32_t chars = r.UInt32(44), stringOffset = r.UInt32(48), options = r.UInt32(52);
    QRectF rect = BoxRect(r.Rect(56));
    uint32_t dxOffset = r.UInt32(72);
    bool wide = charSize == TChars::Wide;
    r.Require(stringOffset, chars, wide ? 2 : 1);
    for (uint32_t i = 0; i < chars; ++i)
        run.Text.push_back(wide ? char16_t(r.UInt16(stringOffset + 2 * uint64_t(i)))
                                : char16_t(r.UInt8(stringOffset + uint64_t(i))));
    if (dxOffset != 0 && chars > 0) {
        // With ETO_PDY each entry is an x and y pair, so the stride is 8 bytes and only x is read.
        uint32_t step = options & ETO_PDY ? 8 : 4;
        r.Require(dxOffset, chars, step);
        for (uint32_t i = 0; i < chars; ++i) run.Dx.push_back(r.Int32(dxOffset + uint64_t(i) * step));
    }
    // With TA_UPDATECP the text starts at the current position instead of the record's point, and
    // the position then advances by the drawn width.
    if (FState.TextAlign & TA_UPDATECP) run.X = FState.Position.x(), run.Y = FState.Position.y();

    FPainter.setTransform(LogicalToTarget());
    ApplyRop2();
    // The opaque rectangle is filled even when no text follows. Glyph-index text is not drawn,
    // because its codes are not characters.
    if (options & ETO_OPAQUE && !rect.isEmpty()) FPainter.fillRect(rect, ToQColor(FState.BkColor));
    if (options & ETO_GLYPH_INDEX || run.Text.empty()) return;
    // save and restore confine the ETO_CLIPPED clip to this run.
    FPainter.save();
    if (options & ETO_CLIPPED && !rect.isEmpty()) FPainter.setClipRect(rect, Qt::IntersectClip);
    run.Align = FState.TextAlign;
    run.Font = FState.Font;
    run.TextColor = FState.TextColor;
    run.BkColor = FState.BkColor;
    // When ETO_OPAQUE has already filled the rectangle, no separate background is painted behind
    // the glyphs.
    run.OpaqueBackground = FState.BkMode == OPAQUE && !(options & ETO_OPAQUE);
    run.FollowsWorld = graphicsMode == GM_ADVANCED;
    double width = DrawEmfText(FPainter, LogicalToTarget(), run);
    FPainter.restore();
    if (FState.TextAlign & TA_UPDATECP) FState.Position.rx() += width;
}

void TPlayer::FillWithRop(const QRectF& rect, uint8_t operation)
{
    // Paints blits that have no source bitmap.
    FPainter.setTransform(LogicalToTarget());
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter.setPen(Qt::NoPen);
    switch (operation) {
    // 0x00 and 0xFF are the constant functions, so the result is black or white whatever the
    // destination.
    case 0x00: FPainter.fillRect(rect, Qt::black); return;
    case 0xFF: FPainter.fillRect(rect, Qt::white); return;
    case 0x55:  // DSTINVERT
        // Inverting the destination needs raster-op support; without it, nothing is drawn.
        if (!FRasterOps) return;
        FPainter.setCompositionMode(QPainter::RasterOp_NotDestination);
        FPainter.fillRect(rect, Qt::black);
        return;
    default: break;
    }
    // Functions that ignore the pattern are skipped, as is a brush that draws nothing.
    if (!UsesPattern(operation) || !PrepareBrush()) return;
    // 0x5A is 0xF0 ^ 0xAA, pattern XOR destination. Every other pattern function is drawn as a
    // plain copy of the brush.
    if (operation == 0x5A && FRasterOps) FPainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    FPainter.drawRect(rect);
}

void TPlayer::DrawImage(const QImage& image, const QRectF& source, const QRectF& dest, uint8_t operation)
{
    // Zero source extents would divide by zero in the placement below.
    if (image.isNull() || source.width() == 0 || source.height() == 0) return;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (FRasterOps) {
        // Each case follows the truth table, for example 0x88 = 0xCC & 0xAA. Other functions, 0xCC
        // among them, draw as a copy.
        switch (operation) {
        case 0xEE: mode = QPainter::RasterOp_SourceOrDestination; break;         // SRCPAINT
        case 0x88: mode = QPainter::RasterOp_SourceAndDestination; break;        // SRCAND
        case 0x66: mode = QPainter::RasterOp_SourceXorDestination; break;        // SRCINVERT
        case 0x44: mode = QPainter::RasterOp_SourceAndNotDestination; break;     // SRCERASE
        case 0x33: mode = QPainter::RasterOp_NotSource; break;                   // NOTSRCCOPY
        case 0x11: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;  // NOTSRCERASE
        case 0xBB: mode = QPainter::RasterOp_NotSourceOrDestination; break;      // MERGEPAINT
        default: break;
        }
    }
    // Source pixels onto the destination rectangle, mirrored by negative extents.
    QTransform place(dest.width() / source.width(), 0, 0, dest.height() / source.height(),
                     dest.x() - source.x() * dest.width() / source.width(),
                     dest.y() - source.y() * dest.height() / source.height());
    // Example: source (0, 0, 10, 10) onto dest (100, 50, 20, -20) scales by 2 and -2 and shifts by
    // (100, 50), so (10, 10) lands on (120, 30) and the image is mirrored vertically.
    QTransform toTarget = place * LogicalToTarget();
    FPainter.setTransform(toTarget);
    FPainter.setCompositionMode(mode);
    // Smoothed when shrunk; enlarged pixels stay sharp, as on the desktop.
    FPainter.setRenderHint(QPainter::SmoothPixmapTransform, std::fabs(toTarget.determinant()) < 1);
    // Source coordinates serve as the target rectangle too, because the painter's transform
    // already does the placing.
    FPainter.drawImage(source, image, source);
}

void TPlayer::DrawBitmap(const TEmfRecord& r)
{
    double x, y, width, height, srcX, srcY, srcWidth, srcHeight;
    uint32_t rop = SRCCOPY, infoOffset, infoSize, bitsOffset, bitsSize, usage;
    bool bottomUpSource = false;
    switch (r.Type()) {
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE:
        // Fields of EMR_STRETCHDIBITS and EMR_SETDIBITSTODEVICE: destination at 24, source at 32,
        // the bitmap's offsets and sizes at 48, usage at 64.
        x = r.Int32(24), y = r.Int32(28);
        srcX = r.Int32(32), srcY = r.Int32(36), srcWidth = r.Int32(40), srcHeight = r.Int32(44);
        infoOffset = r.UInt32(48), infoSize = r.UInt32(52), bitsOffset = r.UInt32(56), bitsSize = r.UInt32(60);
        usage = r.UInt32(64);
        if (r.Type() == EMR_STRETCHDIBITS) {
            rop = r.UInt32(68);
            width = r.Int32(72), height = r.Int32(76);
        } else {
            // EMR_SETDIBITSTODEVICE does not stretch, so the destination takes the source's size.
            width = srcWidth, height = srcHeight;
        }
        bottomUpSource = true;
        break;
    default:  // EMR_BITBLT, EMR_STRETCHBLT
        x = r.Int32(24), y = r.Int32(28), width = r.Int32(32), height = r.Int32(36);
        rop = r.UInt32(40);
        srcX = r.Int32(44), srcY = r.Int32(48);
        usage = r.UInt32(80);
        infoOffset = r.UInt32(84), infoSize = r.UInt32(88), bitsOffset = r.UInt32(92), bitsSize = r.UInt32(96);
        if (r.Type() == EMR_STRETCHBLT) {
            srcWidth = r.Int32(100), srcHeight = r.Int32(104);
        } else {
            srcWidth = width, srcHeight = height;
        }
        break;
    }
    QRectF dest(x, y, width, height);
    uint8_t operation = RopFunction(rop);
    // Operations without a source go to FillWithRop. normalized copes with negative extents.
    if (!UsesSource(operation)) {
        FillWithRop(dest.normalized(), operation);
        return;
    }
    // A record without bitmap information draws nothing.
    if (infoSize == 0) return;
    TEmfDib dib;
    if (!DecodeEmfDib(r, infoOffset, infoSize, bitsOffset, bitsSize, usage, dib)) return;
    QImage image = EmfDibImage(dib, TDibAlpha::Drop);
    // Device-independent sources count rows from the bottom of the bitmap.
    if (bottomUpSource && !dib.Encoded) srcY = dib.Height - srcY - srcHeight;
    DrawImage(image, QRectF(srcX, srcY, srcWidth, srcHeight), dest, operation);
}

void TPlayer::DrawAlphaBlend(const TEmfRecord& r)
{
    // The destination is at 24. The blend bytes follow at 40: constant alpha at 42 and alpha
    // format at 43. The source origin is at 44 and its size at 100.
    QRectF dest(r.Int32(24), r.Int32(28), r.Int32(32), r.Int32(36));
    uint8_t constantAlpha = r.UInt8(42), format = r.UInt8(43);
    QRectF source(r.Int32(44), r.Int32(48), r.Int32(100), r.Int32(104));
    TEmfDib dib;
    if (!DecodeEmfDib(r, r.UInt32(84), r.UInt32(88), r.UInt32(92), r.UInt32(96), r.UInt32(80), dib)) return;
    // Bit 0 of the format keeps each pixel's alpha; otherwise the image is opaque.
    QImage image = EmfDibImage(dib, format & 1 ? TDibAlpha::Keep : TDibAlpha::Drop);
    // The constant alpha multiplies every pixel's alpha. Opacity is reset afterwards so later
    // drawing stays opaque.
    FPainter.setOpacity(constantAlpha / 255.0);
    DrawImage(image, source, dest, RopFunction(SRCCOPY));
    FPainter.setOpacity(1);
}

void TPlayer::DrawGradient(const TEmfRecord& r)
{
    // Vertices (position and 16-bit colour channels), then rectangles or
    // triangles as indexes of vertices.
    uint32_t vertices = r.UInt32(24), parts = r.UInt32(28), mode = r.UInt32(32);
    // Modes above GRADIENT_FILL_TRIANGLE are ignored.
    if (mode > GRADIENT_FILL_TRIANGLE) return;
    r.Require(36, vertices, 16);
    uint64_t partsOffset = 36 + uint64_t(vertices) * 16;
    // A triangle has three vertex indexes, 12 bytes. A rectangle has two indexes, one for each
    // opposite corner.
    uint32_t partSize = mode == GRADIENT_FILL_TRIANGLE ? 12 : 8;
    r.Require(partsOffset, parts, partSize);
    auto point = [&](uint32_t i) { return QPointF(r.Int32(36 + 16 * uint64_t(i)), r.Int32(40 + 16 * uint64_t(i))); };
    auto color = [&](uint32_t i) {
        uint64_t at = 44 + 16 * uint64_t(i);
        // Each vertex is x, y and then 16-bit red, green and blue from byte 8. Keeping the high
        // byte turns 0xFF00 into 255.
        return QColor(r.UInt16(at) >> 8, r.UInt16(at + 2) >> 8, r.UInt16(at + 4) >> 8);
    };
    FPainter.setTransform(LogicalToTarget());
    ApplyRop2();
    FPainter.setPen(Qt::NoPen);
    for (uint32_t n = 0; n < parts; ++n) {
        uint64_t at = partsOffset + uint64_t(n) * partSize;
        uint32_t a = r.UInt32(at), b = r.UInt32(at + 4);
        // An index past the vertex array stops playback.
        if (a >= vertices || b >= vertices) DamagedRecord();
        if (mode == GRADIENT_FILL_TRIANGLE) {
            // A triangle takes the mean of its corners' colours.
            uint32_t c = r.UInt32(at + 8);
            if (c >= vertices) DamagedRecord();
            QColor ca = color(a), cb = color(b), cc = color(c);
            // Example: red, green and blue corners give (85, 85, 85).
            FPainter.setBrush(QColor((ca.red() + cb.red() + cc.red()) / 3, (ca.green() + cb.green() + cc.green()) / 3,
                                     (ca.blue() + cb.blue() + cc.blue()) / 3));
            FPainter.drawPolygon(QPolygonF({point(a), point(b), point(c)}));
        } else {
            QPointF from = point(a), to = point(b);
            // The gradient runs along a single axis between the two corners.
            QLinearGradient gradient(from, mode == GRADIENT_FILL_RECT_H ? QPointF(to.x(), from.y())
                                                                        : QPointF(from.x(), to.y()));
            gradient.setColorAt(0, color(a));
            gradient.setColorAt(1, color(b));
            FPainter.fillRect(QRectF(from, to).normalized(), gradient);
        }
    }
}

void TPlayer::SetPixel(const TEmfRecord& r)
{
    // The point is mapped to device pixels and filled as one whole device pixel at its floor, so
    // the dot scales with the target rather than with logical units. ROP2 is not applied.
    QPointF device = LogicalToDevice().map(QPointF(r.Int32(8), r.Int32(12)));
    FPainter.setTransform(FDeviceToTarget);
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QColor color = ToQColor(TColor(r.UInt32(16) & 0xFFFFFF));
    FPainter.fillRect(QRectF(std::floor(device.x()), std::floor(device.y()), 1, 1), color);
}

void TPlayer::RestoreDc(int32_t which)
{
    // Negative counts back from the latest save; positive names a save.
    size_t depth = FSaved.size();
    size_t keep;
    if (which < 0) {
        uint64_t back = uint64_t(-int64_t(which));
        if (back > depth) return;
        keep = depth - size_t(back);
    } else {
        if (which == 0 || size_t(which) > depth) return;
        keep = size_t(which) - 1;
    }
    // The state is copied before the resize, which destroys the entry being read. keep is always
    // less than depth, so resize only shrinks and its fill value is never used.
    FState = FSaved[keep];
    FSaved.resize(keep, FState);
    // The restored state may carry a different clip.
    ApplyClip();
}

void TPlayer::SelectObject(uint32_t index)
{
    TEmfObject stock;
    const TEmfObject* object = nullptr;
    // Stock objects are built anew on each selection.
    if (index & ENHMETA_STOCK_OBJECT) {
        stock = EmfStockObject(index & ~ENHMETA_STOCK_OBJECT);
        object = &stock;
    } else {
        auto found = FObjects.find(index);
        // An unknown index leaves the selection unchanged. Palettes and okNone change nothing.
        if (found == FObjects.end()) return;
        object = &found->second;
    }
    switch (object->Kind) {
    // The object is copied into the state, so deleting it later leaves the selected pen, brush or
    // font in use.
    case TEmfObject::okPen: FState.Pen = object->Pen; break;
    case TEmfObject::okBrush: FState.Brush = object->Brush; break;
    case TEmfObject::okFont: FState.Font = object->Font; break;
    default: break;
    }
}

// NaN, infinite or very large values make the record be ignored, keeping the previous world
// transform.
bool FiniteXForm(const TEmfXForm& x)
{
    for (double v : {x.M11, x.M12, x.M21, x.M22, x.Dx, x.Dy})
        if (!std::isfinite(v) || std::fabs(v) > 1e9) return false;
    return true;
}

void TPlayer::PlayRecord(const TEmfRecord& r)
{
    // The mapping lives in FState, so SAVEDC and RESTOREDC save and restore it too.
    TEmfMapping& mapping = FState.Mapping;
    switch (r.Type()) {
    case EMR_POLYBEZIER: DrawPolyRecord(r, TPoints::Int32, TFigure::Bezier, TStart::AtFirstPoint); break;
    case EMR_POLYBEZIER16: DrawPolyRecord(r, TPoints::Int16, TFigure::Bezier, TStart::AtFirstPoint); break;
    case EMR_POLYGON: DrawPolyRecord(r, TPoints::Int32, TFigure::Polygon, TStart::AtFirstPoint); break;
    case EMR_POLYGON16: DrawPolyRecord(r, TPoints::Int16, TFigure::Polygon, TStart::AtFirstPoint); break;
    case EMR_POLYLINE: DrawPolyRecord(r, TPoints::Int32, TFigure::Polyline, TStart::AtFirstPoint); break;
    case EMR_POLYLINE16: DrawPolyRecord(r, TPoints::Int16, TFigure::Polyline, TStart::AtFirstPoint); break;
    case EMR_POLYBEZIERTO: DrawPolyRecord(r, TPoints::Int32, TFigure::Bezier, TStart::AtPosition); break;
    case EMR_POLYBEZIERTO16: DrawPolyRecord(r, TPoints::Int16, TFigure::Bezier, TStart::AtPosition); break;
    case EMR_POLYLINETO: DrawPolyRecord(r, TPoints::Int32, TFigure::Polyline, TStart::AtPosition); break;
    case EMR_POLYLINETO16: DrawPolyRecord(r, TPoints::Int16, TFigure::Polyline, TStart::AtPosition); break;
    case EMR_POLYPOLYLINE: DrawPolyPolyRecord(r, TPoints::Int32, TFigure::Polyline); break;
    case EMR_POLYPOLYLINE16: DrawPolyPolyRecord(r, TPoints::Int16, TFigure::Polyline); break;
    case EMR_POLYPOLYGON: DrawPolyPolyRecord(r, TPoints::Int32, TFigure::Polygon); break;
    case EMR_POLYPOLYGON16: DrawPolyPolyRecord(r, TPoints::Int16, TFigure::Polygon); break;

    case EMR_SETWINDOWEXTEX: mapping.SetWindowExt(r.Int32(8), r.Int32(12)); break;
    case EMR_SETWINDOWORGEX: mapping.SetWindowOrg(r.Int32(8), r.Int32(12)); break;
    case EMR_SETVIEWPORTEXTEX: mapping.SetViewportExt(r.Int32(8), r.Int32(12)); break;
    case EMR_SETVIEWPORTORGEX: mapping.SetViewportOrg(r.Int32(8), r.Int32(12)); break;
    case EMR_SCALEVIEWPORTEXTEX: mapping.ScaleViewportExt(r.Int32(8), r.Int32(12), r.Int32(16), r.Int32(20)); break;
    case EMR_SCALEWINDOWEXTEX: mapping.ScaleWindowExt(r.Int32(8), r.Int32(12), r.Int32(16), r.Int32(20)); break;
    case EMR_SETMAPMODE: mapping.SetMapMode(r.UInt32(8)); break;
    case EMR_SETWORLDTRANSFORM: {
        TEmfXForm x = ReadXForm(r, 8);
        if (FiniteXForm(x)) mapping.SetWorld(x);
        break;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
        TEmfXForm x = ReadXForm(r, 8);
        if (FiniteXForm(x)) mapping.ModifyWorld(x, r.UInt32(32));
        break;
    }

    case EMR_SETBKMODE: FState.BkMode = r.UInt32(8); break;
    case EMR_SETPOLYFILLMODE: FState.PolyFillMode = r.UInt32(8); break;
    case EMR_SETROP2: FState.Rop2 = r.UInt32(8); break;
    case EMR_SETTEXTALIGN: FState.TextAlign = r.UInt32(8); break;
    case EMR_SETTEXTCOLOR: FState.TextColor = r.UInt32(8) & 0xFFFFFF; break;
    case EMR_SETBKCOLOR: FState.BkColor = r.UInt32(8) & 0xFFFFFF; break;
    case EMR_SETARCDIRECTION: FState.ArcDirection = r.UInt32(8); break;
    case EMR_SETMITERLIMIT: {
        // Written as an integer by most producers, as a float by some.
        uint32_t value = r.UInt32(8);
        // Values below 0x10000 are read as integers; larger ones are taken as a float's bits.
        // Example: 4.0f is 0x40800000, which is read as the float 4.
        double limit = value < 0x10000 ? double(value) : double(r.Float(8));
        if (std::isfinite(limit) && limit >= 1 && limit < 1e4) FState.MiterLimit = limit;
        break;
    }

    // The whole state, clip and mapping included, is pushed.
    case EMR_SAVEDC: FSaved.push_back(FState); break;
    case EMR_RESTOREDC: RestoreDc(r.Int32(8)); break;

    case EMR_CREATEPEN: FObjects[r.UInt32(8)] = ReadEmfPen(r); break;
    case EMR_EXTCREATEPEN: FObjects[r.UInt32(8)] = ReadEmfExtPen(r); break;
    case EMR_CREATEBRUSHINDIRECT: FObjects[r.UInt32(8)] = ReadEmfBrush(r); break;
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH: FObjects[r.UInt32(8)] = ReadEmfPatternBrush(r); break;
    case EMR_EXTCREATEFONTINDIRECTW: FObjects[r.UInt32(8)] = ReadEmfFont(r); break;
    case EMR_SELECTOBJECT: SelectObject(r.UInt32(8)); break;
    // Erasing the object does not affect a copy already selected into the state.
    case EMR_DELETEOBJECT: FObjects.erase(r.UInt32(8)); break;

    case EMR_MOVETOEX: {
        QPointF p(r.Int32(8), r.Int32(12));
        // In a path, a move starts a new subpath, in device pixels.
        if (FInPath) FPath.moveTo(LogicalToDevice().map(p));
        FState.Position = p;
        break;
    }
    case EMR_LINETO: LineTo(QPointF(r.Int32(8), r.Int32(12))); break;
    case EMR_RECTANGLE: {
        QPainterPath path;
        path.addRect(BoxRect(r.Rect(8)));
        DrawShape(path, TPaint::FillAndStroke);
        break;
    }
    case EMR_ROUNDRECT: {
        QPainterPath path;
        // The record stores the corner ellipse's width and height, while Qt takes radii, hence the
        // halving.
        path.addRoundedRect(BoxRect(r.Rect(8)), std::abs(r.Int32(24)) / 2.0, std::abs(r.Int32(28)) / 2.0);
        DrawShape(path, TPaint::FillAndStroke);
        break;
    }
    case EMR_ELLIPSE: {
        QPainterPath path;
        path.addEllipse(BoxRect(r.Rect(8)));
        DrawShape(path, TPaint::FillAndStroke);
        break;
    }
    case EMR_ARC:
    // DrawArcRecord checks the record type to handle EMR_ARCTO.
    case EMR_ARCTO: DrawArcRecord(r, TArc::Open); break;
    case EMR_CHORD: DrawArcRecord(r, TArc::Chord); break;
    case EMR_PIE: DrawArcRecord(r, TArc::Pie); break;
    case EMR_ANGLEARC: DrawAngleArc(r); break;
    case EMR_SETPIXELV: SetPixel(r); break;

    case EMR_BEGINPATH:
        FPath = QPainterPath();
        FInPath = true;
        break;
    // FPath is kept for the fill, stroke or clip record that follows; those records read it
    // without needing FInPath.
    case EMR_ENDPATH: FInPath = false; break;
    case EMR_CLOSEFIGURE:
        if (FInPath) FPath.closeSubpath();
        break;
    // The path is discarded without drawing.
    case EMR_ABORTPATH: TakePath(); break;
    case EMR_FILLPATH: EndPathDrawing(TPaint::Fill); break;
    case EMR_STROKEPATH: EndPathDrawing(TPaint::Stroke); break;
    case EMR_STROKEANDFILLPATH: EndPathDrawing(TPaint::FillAndStroke); break;
    case EMR_SELECTCLIPPATH: {
        QPainterPath path = TakePath();
        if (!path.isEmpty()) CombineClip(path, r.UInt32(8));  // without a path the clip stays
        break;
    }
    case EMR_WIDENPATH: WidenPath(); break;
    case EMR_FLATTENPATH: break;  // curves are flattened when drawn

    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
        QPainterPath area;
        area.addRect(BoxRect(r.Rect(8)));
        // The rectangle is in logical units and is mapped to device pixels first, so a rotated
        // world transform gives a rotated clip.
        CombineClip(LogicalToDevice().map(area), r.Type() == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
        break;
    }
    case EMR_OFFSETCLIPRGN:
        if (FState.Clipped) {
            TEmfXForm x = mapping.LogicalToDevice();
            double dx = r.Int32(8), dy = r.Int32(12);
            // The offset is in logical units, so only the linear part is applied, as a vector.
            // Example: a scale of 2 turns an offset of (5, 0) into 10 pixels.
            FState.Clip.translate(dx * x.M11 + dy * x.M21, dx * x.M12 + dy * x.M22);
            ApplyClip();
        }
        break;
    case EMR_EXTSELECTCLIPRGN: SelectClipRegion(r); break;

    case EMR_EXTTEXTOUTW: DrawText(r, TChars::Wide); break;
    case EMR_EXTTEXTOUTA: DrawText(r, TChars::Ansi); break;

    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE: DrawBitmap(r); break;
    case EMR_ALPHABLEND: DrawAlphaBlend(r); break;
    case EMR_GRADIENTFILL: DrawGradient(r); break;

    default: break;  // comments (EMF+ among them) and records without a picture
    }
}

}  // namespace

void PlayEmf(const TEmfReader& reader, QPainter& painter, double left, double top, double width, double height)
{
    // The player changes the transform, clip, composition mode and render hints, and restore
    // undoes them all. The save must come before construction, because the constructor already
    // sets the clip.
    painter.save();
    TPlayer(reader, painter, QRectF(left, top, width, height)).Play();
    painter.restore();
}
