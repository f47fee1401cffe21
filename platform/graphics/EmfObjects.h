#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/EmfReader.h"

struct TEmfDib;

// The graphics objects of a metafile as its records describe them. Colours
// are 0x00BBGGRR.

enum : uint32_t {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_USERSTYLE = 7,
    PS_ALTERNATE = 8,
    PS_STYLE_MASK = 0x0000000F,
    PS_ENDCAP_SQUARE = 0x00000100,
    PS_ENDCAP_FLAT = 0x00000200,
    PS_ENDCAP_MASK = 0x00000F00,
    PS_JOIN_BEVEL = 0x00001000,
    PS_JOIN_MITER = 0x00002000,
    PS_JOIN_MASK = 0x0000F000,
    PS_GEOMETRIC = 0x00010000,
};

enum : uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERNPT = 6 };

enum : uint32_t {
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,
    HS_BDIAGONAL = 3,
    HS_CROSS = 4,
    HS_DIAGCROSS = 5,
};

struct TEmfPen {
    uint32_t Style = PS_SOLID;  // style, end cap, join and type bits
    uint32_t Color = 0;
    // Logical units; 0 for a line of one device pixel.
    double Width = 0;
    // PS_USERSTYLE dash and gap lengths, logical units.
    std::vector<double> Dashes;
    bool IsNull() const { return (Style & PS_STYLE_MASK) == PS_NULL; }
};

struct TEmfBrush {
    uint32_t Style = BS_SOLID;
    uint32_t Color = 0xFFFFFF;
    uint32_t Hatch = 0;
    // The record that holds a pattern's bitmap, decoded when the brush is
    // used, so that brushes waiting in the object table hold no pixels.
    TEmfRecord Pattern;
    // A monochrome pattern: its black pixels take the text colour and its
    // white ones the background colour.
    bool Mono = false;
    bool IsNull() const { return Style == BS_NULL; }
};

struct TEmfFont {
    int32_t Height = 0;  // logical units; negative: of the characters, positive: of the cell
    int32_t Width = 0;
    int32_t Escapement = 0;  // tenths of a degree, counter-clockwise
    int32_t Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    uint8_t Charset = 1;
    std::u16string FaceName;
};

struct TEmfObject {
    enum TKind { okNone, okPen, okBrush, okFont, okPalette } Kind = okNone;
    TEmfPen Pen;
    TEmfBrush Brush;
    TEmfFont Font;
};

// The bitmap of a pattern brush; false when it is missing or damaged.
bool DecodeEmfPattern(const TEmfBrush& brush, TEmfDib& dib);

// Each reads the object of one creating record (EMR_CREATEPEN,
// EMR_EXTCREATEPEN, EMR_CREATEBRUSHINDIRECT, EMR_CREATEDIBPATTERNBRUSHPT,
// EMR_CREATEMONOBRUSH, EMR_EXTCREATEFONTINDIRECTW); a record too short for
// its fields raises EInvalidGraphic.
TEmfObject ReadEmfPen(const TEmfRecord& record);
TEmfObject ReadEmfExtPen(const TEmfRecord& record);
TEmfObject ReadEmfBrush(const TEmfRecord& record);
TEmfObject ReadEmfPatternBrush(const TEmfRecord& record);
TEmfObject ReadEmfFont(const TEmfRecord& record);
// The stock object of an index (without the 0x80000000 flag); okNone for an
// unknown one.
TEmfObject EmfStockObject(uint32_t index);
