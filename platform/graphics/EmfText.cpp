#include "graphics/EmfText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "graphics/EmfRecords.h"
#include "graphics/QtBridge.h"

namespace {

// Glyphs are laid out at this pixel size and scaled to the font's height, so
// that fractional heights keep their proportions.
constexpr int LayoutPixelSize = 64;

// Qt caches glyph bitmaps whenever a transform keeps their area modest, even
// when one axis stretches them over hundreds of thousands of pixels, and its
// font engine then crashes. Glyphs stretched beyond this are filled as
// outlines instead.
constexpr double MaxCachedGlyphPixels = 1024;

void DrawGlyphs(QPainter& painter, const QString& text)
{
    const QTransform& t = painter.transform();
    const double stretch = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    if (stretch * LayoutPixelSize <= MaxCachedGlyphPixels) {
        painter.drawText(QPointF(0, 0), text);
        return;
    }
    QPainterPath outline;
    outline.addText(QPointF(0, 0), painter.font(), text);
    painter.fillPath(outline, painter.pen().color());
}

QFont MakeFont(const TEmfFont& f)
{
    QFont font(QString::fromStdString(EmfFontFamily(f.FaceName)));
    font.setPixelSize(LayoutPixelSize);
    int weight = f.Weight <= 0 ? 400 : std::clamp(f.Weight, 100, 900);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    font.setKerning(false);
    return font;
}

}  // namespace

std::string EmfFontFamily(const std::u16string& faceName)
{
    return ResolveFontFamily(QString::fromUtf16(faceName.data(), qsizetype(faceName.size())).toStdString());
}

double DrawEmfText(QPainter& painter, const QTransform& toTarget, const TEmfTextRun& run)
{
    QFont font = MakeFont(run.Font);
    QFontMetricsF metrics(font);

    // Local axes at the reference point: x along the logical x axis, y down
    // the page; a mirrored mapping turns one axis back so glyphs stay upright.
    QPointF origin = toTarget.map(QPointF(run.X, run.Y));
    QPointF ux = toTarget.map(QPointF(run.X + 1, run.Y)) - origin;
    QPointF vy = toTarget.map(QPointF(run.X, run.Y + 1)) - origin;
    if (!run.FollowsWorld) {
        // Only scaled: the text stays level whatever the world transform.
        ux = QPointF(std::hypot(ux.x(), ux.y()), 0);
        vy = QPointF(0, std::hypot(vy.x(), vy.y()));
    } else if (ux.x() * vy.y() - ux.y() * vy.x() < 0) {
        if (std::fabs(ux.x()) >= std::fabs(ux.y()) && ux.x() < 0)
            ux = -ux;
        else
            vy = -vy;
    }
    QTransform local(ux.x(), ux.y(), vy.x(), vy.y(), origin.x(), origin.y());
    QTransform rotated = QTransform().rotate(-double(run.Font.Escapement) / 10.0) * local;

    // Logical height: negative counts the characters alone, positive the cell.
    double height = run.Font.Height == 0 ? 12 : std::fabs(double(run.Font.Height));
    double emHeight = run.Font.Height > 0 ? height * LayoutPixelSize / (metrics.ascent() + metrics.descent()) : height;
    double scale = emHeight / LayoutPixelSize;
    double xScale = scale;
    if (run.Font.Width > 0 && metrics.averageCharWidth() > 0) xScale = run.Font.Width / metrics.averageCharWidth();

    QString text = QString::fromUtf16(run.Text.data(), qsizetype(run.Text.size()));
    double width = 0;
    if (!run.Dx.empty()) {
        for (double d : run.Dx) width += d;
    } else {
        width = metrics.horizontalAdvance(text) * xScale;
    }
    double x0 = 0;
    if ((run.Align & TA_HORIZONTAL) == TA_CENTER)
        x0 = -width / 2;
    else if (run.Align & TA_RIGHT)
        x0 = -width;
    double ascent = metrics.ascent() * scale, descent = metrics.descent() * scale;
    double baseline = 0;
    if ((run.Align & TA_VERTICAL) == TA_BASELINE)
        baseline = 0;
    else if (run.Align & TA_BOTTOM)
        baseline = -descent;
    else
        baseline = ascent;

    painter.save();
    painter.setTransform(rotated);
    if (run.OpaqueBackground)
        painter.fillRect(QRectF(x0, baseline - ascent, width, ascent + descent), ToQColor(run.BkColor));
    painter.setFont(font);
    painter.setPen(ToQColor(run.TextColor));
    QTransform glyphScale = QTransform::fromScale(xScale, scale);
    if (run.Dx.empty()) {
        painter.setTransform(glyphScale * QTransform::fromTranslate(x0, baseline) * rotated);
        DrawGlyphs(painter, text);
    } else {
        double x = x0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            painter.setTransform(glyphScale * QTransform::fromTranslate(x, baseline) * rotated);
            DrawGlyphs(painter, text.mid(i, length));
            for (qsizetype k = 0; k < length && size_t(i + k) < run.Dx.size(); ++k) x += run.Dx[size_t(i + k)];
            i += length - 1;
        }
    }
    painter.restore();
    return width;
}
