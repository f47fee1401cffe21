#include "graphics/GraphicsObjects.h"

const char* const MSPGothicFontName = "ＭＳ Ｐゴシック";

TColor ColorToRGB(TColor color)
{
    // The classic desktop scheme, by system colour index.
    static const TColor systemColors[] = {
        RGB(200, 200, 200),  // scroll bar
        RGB(0, 0, 0),        // background
        RGB(153, 180, 209),  // active caption
        RGB(191, 205, 219),  // inactive caption
        RGB(240, 240, 240),  // menu
        RGB(255, 255, 255),  // window
        RGB(100, 100, 100),  // window frame
        RGB(0, 0, 0),        // menu text
        RGB(0, 0, 0),        // window text
        RGB(0, 0, 0),        // caption text
        RGB(180, 180, 180),  // active border
        RGB(244, 247, 252),  // inactive border
        RGB(171, 171, 171),  // application workspace
        RGB(51, 153, 255),   // highlight
        RGB(255, 255, 255),  // highlight text
        RGB(240, 240, 240),  // button face
        RGB(160, 160, 160),  // button shadow
        RGB(109, 109, 109),  // grey text
        RGB(0, 0, 0),        // button text
        RGB(67, 78, 84),     // inactive caption text
        RGB(255, 255, 255),  // button highlight
        RGB(105, 105, 105),  // 3-D dark shadow
        RGB(227, 227, 227),  // 3-D light
        RGB(0, 0, 0),        // tooltip text
        RGB(255, 255, 225),  // tooltip background
    };
    if (color >= 0) return color;
    const unsigned index = static_cast<unsigned>(color) & 0xFFu;
    if (index < sizeof(systemColors) / sizeof(systemColors[0])) return systemColors[index];
    return clBlack;
}

void TGraphicsObject::Changed()
{
    if (FOnChange) FOnChange(this);
}

// Setters store a new value and notify only when it differs.
template <typename T>
static bool Store(T& field, const T& value)
{
    if (field == value) return false;
    field = value;
    return true;
}

void TFont::Assign(TPersistent* source)
{
    if (auto* font = dynamic_cast<TFont*>(source)) {
        if (font == this) return;
        FName = font->FName;
        FHeight = font->FHeight;
        FCharset = font->FCharset;
        FColor = font->FColor;
        FStyle = font->FStyle;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TFont::SetName(const String& name)
{
    if (Store(FName, name)) Changed();
}
void TFont::SetHeight(int height)
{
    if (Store(FHeight, height)) Changed();
}
void TFont::SetCharset(TFontCharset charset)
{
    if (Store(FCharset, charset)) Changed();
}
void TFont::SetColor(TColor color)
{
    if (Store(FColor, color)) Changed();
}
void TFont::SetStyle(TFontStyles style)
{
    if (Store(FStyle, style)) Changed();
}

// a * b / c rounded half away from zero, as the desktop's MulDiv.
static int MulDiv(int a, int b, int c)
{
    const int64_t p = static_cast<int64_t>(a) * b;
    const int64_t q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int>(q);
}

int TFont::Size() const { return -MulDiv(FHeight, 72, PixelsPerInch()); }
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, PixelsPerInch(), 72)); }

void TPen::Assign(TPersistent* source)
{
    if (auto* pen = dynamic_cast<TPen*>(source)) {
        if (pen == this) return;
        FColor = pen->FColor;
        FWidth = pen->FWidth;
        FStyle = pen->FStyle;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TPen::SetColor(TColor color)
{
    if (Store(FColor, color)) Changed();
}
void TPen::SetWidth(int width)
{
    if (Store(FWidth, width < 1 ? 1 : width)) Changed();
}
void TPen::SetStyle(TPenStyle style)
{
    if (Store(FStyle, style)) Changed();
}

void TBrush::Assign(TPersistent* source)
{
    if (auto* brush = dynamic_cast<TBrush*>(source)) {
        if (brush == this) return;
        FColor = brush->FColor;
        FStyle = brush->FStyle;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TBrush::SetColor(TColor color)
{
    if (Store(FColor, color)) Changed();
}
void TBrush::SetStyle(TBrushStyle style)
{
    if (Store(FStyle, style)) Changed();
}
