#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "base/Classes.h"
#include "base/Types.h"

// Colours, geometry, fonts, pens and brushes of the graphics library.

// A system handle (clipboard data and the like).
using THandle = std::uintptr_t;

// ---------------------------------------------------------------- colours

// 0x00BBGGRR: red in the low byte. Negative values name a system
// colour (clSystemColor | index) that ColorToRGB resolves.
using TColor = int32_t;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }
constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clMaroon = RGB(128, 0, 0);
constexpr TColor clGreen = RGB(0, 128, 0);
constexpr TColor clOlive = RGB(128, 128, 0);
constexpr TColor clNavy = RGB(0, 0, 128);
constexpr TColor clPurple = RGB(128, 0, 128);
constexpr TColor clTeal = RGB(0, 128, 128);
constexpr TColor clGray = RGB(128, 128, 128);
constexpr TColor clSilver = RGB(192, 192, 192);
constexpr TColor clRed = RGB(255, 0, 0);
constexpr TColor clLime = RGB(0, 255, 0);
constexpr TColor clYellow = RGB(255, 255, 0);
constexpr TColor clBlue = RGB(0, 0, 255);
constexpr TColor clFuchsia = RGB(255, 0, 255);
constexpr TColor clAqua = RGB(0, 255, 255);
constexpr TColor clWhite = RGB(255, 255, 255);
// No colour at all, and "whatever the owner uses".
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clSystemColor = -0x01000000;  // 0xFF000000
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The RGB value of a colour: system colours become the fixed values of the
// classic desktop scheme (clBtnFace is 240,240,240); other colours, clNone
// and clDefault included, are returned unchanged.
TColor ColorToRGB(TColor color);

// ---------------------------------------------------------------- geometry

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
};

// Right and Bottom lie just outside the rectangle.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(const TPoint& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    bool Intersects(const TRect& o) const
    {
        return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
    }
    bool operator==(const TRect& o) const
    {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};

inline TPoint Point(int x, int y) { return TPoint{x, y}; }
inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return TRect{left, top, left + width, top + height}; }

// ---------------------------------------------------------------- fonts, pens, brushes

// Base of fonts, pens and brushes: raises OnChange whenever a property changes
// value, so that whoever shows the result can refresh.
class TGraphicsObject : public TPersistent {
public:
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }

protected:
    virtual void Changed();

private:
    TNotifyEvent FOnChange;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles: styles << fsBold adds, styles >> fsBold removes.
class TFontStyles {
public:
    TFontStyles() = default;
    TFontStyles(std::initializer_list<TFontStyle> styles)
    {
        for (TFontStyle s : styles) *this << s;
    }
    bool Contains(TFontStyle s) const { return (FBits & Bit(s)) != 0; }
    TFontStyles& operator<<(TFontStyle s)
    {
        FBits |= Bit(s);
        return *this;
    }
    TFontStyles& operator>>(TFontStyle s)
    {
        FBits &= ~Bit(s);
        return *this;
    }
    bool Empty() const { return FBits == 0; }
    bool operator==(const TFontStyles& o) const { return FBits == o.FBits; }
    bool operator!=(const TFontStyles& o) const { return FBits != o.FBits; }

private:
    static unsigned Bit(TFontStyle s) { return 1u << static_cast<unsigned>(s); }
    unsigned FBits = 0;
};

using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;

// "ＭＳ Ｐゴシック" in UTF-8: the Japanese proportional Gothic face, drawn
// with IPAPGothic when that is installed, else with the system default face.
extern const char* const MSPGothicFontName;

// A text font. Height is in pixels: negative is the height of the characters
// alone (what a point size gives), positive the height of the whole cell.
// Size is in points at 96 pixels an inch: Size = -Height * 72 / 96, rounded.
// Defaults: "Tahoma", 8 points (Height -11), clWindowText, DEFAULT_CHARSET,
// no styles. A name that is not installed is drawn with the system default.
class TFont : public TGraphicsObject {
public:
    void Assign(TPersistent* source) override;

    const String& Name() const { return FName; }
    void SetName(const String& name);
    int Height() const { return FHeight; }
    void SetHeight(int height);
    int Size() const;
    void SetSize(int points);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset charset);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles style);
    int PixelsPerInch() const { return 96; }

private:
    String FName = "Tahoma";
    int FHeight = -11;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

// A pen: black, 1 pixel wide, solid by default. Lines of any width are centred
// on their path; lines 1 pixel wide leave out their end point.
class TPen : public TGraphicsObject {
public:
    void Assign(TPersistent* source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    int Width() const { return FWidth; }
    void SetWidth(int width);  // values below 1 become 1
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle style);

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
};

enum TBrushStyle { bsSolid, bsClear };

// A brush: solid white by default. A clear brush fills nothing, and text drawn
// with it leaves the background as it was.
class TBrush : public TGraphicsObject {
public:
    void Assign(TPersistent* source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style);

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};
