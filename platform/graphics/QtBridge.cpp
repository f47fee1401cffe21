#include "graphics/QtBridge.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

namespace {

// The families the set-up installs, standing in for the classic desktop
// faces: text is drawn alike on every machine, whatever else it has.
const struct {
    const char* Face;
    const char* Family;
} Substitutes[] = {
    {MSPGothicFontName, "IPAPGothic"}, {"Tahoma", "DejaVu Sans"},          {"MS Sans Serif", "DejaVu Sans"},
    {"Arial", "Liberation Sans"},      {"Helvetica", "Liberation Sans"},   {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},     {"Courier New", "Liberation Mono"}, {"Courier", "Liberation Mono"},
};

// For a face that is neither a classic one nor installed.
const char* const FallbackFamily = "DejaVu Sans";

}  // namespace

String ResolveFontFamily(const String& name)
{
    const QString face = QString::fromStdString(name);
    for (const auto& s : Substitutes)
        if (face.compare(QString::fromUtf8(s.Face), Qt::CaseInsensitive) == 0) return s.Family;
    if (!face.isEmpty() && QFontDatabase::families().contains(face, Qt::CaseInsensitive)) return name;
    return FallbackFamily;
}

QFont ToQFont(const TFont& font)
{
    QFont result(QString::fromStdString(ResolveFontFamily(font.Name())));
    // Qt's pixel size is the character height, as a negative Height is; a
    // positive Height includes the internal leading, about a fifth of it.
    const int height = font.Height();
    if (height < 0)
        result.setPixelSize(-height);
    else if (height > 0)
        result.setPixelSize(height * 4 / 5 > 0 ? height * 4 / 5 : 1);
    const TFontStyles style = font.Style();
    result.setBold(style.Contains(fsBold));
    result.setItalic(style.Contains(fsItalic));
    result.setUnderline(style.Contains(fsUnderline));
    result.setStrikeOut(style.Contains(fsStrikeOut));
    return result;
}
