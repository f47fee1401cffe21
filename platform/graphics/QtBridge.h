#pragma once

#include "base/Types.h"
#include "graphics/GraphicsObjects.h"

// Conversions to Qt for the platform's own .cpp files (graphics and
// widgets); the Qt types stay declared only.
class QColor;
class QFont;

// The colour after ColorToRGB, opaque.
QColor ToQColor(TColor color);
// Family, pixel size, weight, slant, underline and strike-out of the font.
// Needs a running QGuiApplication.
QFont ToQFont(const TFont& font);
// The installed family a font name is drawn with: the classic desktop faces
// (MSPGothicFontName, Tahoma, Arial, ...) become the families the set-up
// installs, and a name that is not installed DejaVu Sans, never a family that
// only some machines have. Needs a running QGuiApplication.
String ResolveFontFamily(const String& name);
