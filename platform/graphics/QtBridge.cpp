#include "graphics/QtBridge.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

String ResolveFontFamily(const String& name)
{
    const QString wanted = name == MSPGothicFontName ? QStringLiteral("IPAPGothic")
                                                     : QString::fromStdString(name);
    if (!wanted.isEmpty() && QFontDatabase::families().contains(wanted, Qt::CaseInsensitive))
        return wanted.toStdString();
    return QGuiApplication::font().family().toStdString();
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
