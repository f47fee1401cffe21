/*
 * Turns the records that create pens, brushes and fonts into TEmfObject values by reading fields
 * at fixed byte offsets, and supplies the stock objects by index. Every colour is masked to its
 * low 24 bits. Pattern brushes keep their creating record, and DecodeEmfPattern decodes its bitmap
 * only when the brush is used. Before reading arrays whose length comes from the record, the code
 * checks with Require that the bytes are present.
 */
#include "graphics/EmfObjects.h"

#include <cmath>

#include "graphics/EmfDib.h"
#include "graphics/EmfReader.h"
#include "graphics/EmfRecords.h"

namespace {

TEmfObject PenObject(uint32_t style, uint32_t color, double width)
{
    TEmfObject object;
    object.Kind = TEmfObject::okPen;
    object.Pen.Style = style;
    // Dropping the top byte leaves only the 0x00BBGGRR colour, so any flag bits stored there never
    // reach the drawing code.
    object.Pen.Color = color & 0xFFFFFF;
    object.Pen.Width = width;
    return object;
}

TEmfObject BrushObject(uint32_t style, uint32_t color, uint32_t hatch = 0)
{
    TEmfObject object;
    object.Kind = TEmfObject::okBrush;
    object.Brush.Style = style;
    object.Brush.Color = color & 0xFFFFFF;
    object.Brush.Hatch = hatch;
    return object;
}

TEmfObject FontObject(const char16_t* face, int32_t height, int32_t weight = 400)
{
    TEmfObject object;
    object.Kind = TEmfObject::okFont;
    object.Font.FaceName = face;
    object.Font.Height = height;
    object.Font.Weight = weight;
    return object;
}

}  // namespace

// The width point's x is at 16 and its y at 20, and only x is read. fabs turns a negative width
// into a positive one.
TEmfObject ReadEmfPen(const TEmfRecord& r)
{
    // LOGPEN: style, width as a point (x counts), colour.
    return PenObject(r.UInt32(12), r.UInt32(24), std::fabs(double(r.Int32(16))));
}

TEmfObject ReadEmfExtPen(const TEmfRecord& r)
{
    // EXTLOGPEN follows the object index and the offsets and sizes of its bitmap: style at 28,
    // width at 32, brush style at 36, colour at 40, dash count at 48, dashes from 52.
    uint32_t style = r.UInt32(28);
    TEmfObject object = PenObject(style, r.UInt32(40), 0);
    // A cosmetic pen is always one pixel wide.
    if (style & PS_GEOMETRIC) object.Pen.Width = r.UInt32(32);
    // A pen with a null brush draws nothing. Only the style bits are replaced, so the cap, join
    // and geometric bits are kept.
    if (r.UInt32(36) == BS_NULL) object.Pen.Style = (style & ~PS_STYLE_MASK) | PS_NULL;
    if ((style & PS_STYLE_MASK) == PS_USERSTYLE) {
        uint32_t count = r.UInt32(48);
        // This checks that all count entries of 4 bytes fit in the record before the loop reads
        // them, so an oversized count fails here instead of being read one entry at a time.
        r.Require(52, count, 4);
        for (uint32_t i = 0; i < count; ++i) object.Pen.Dashes.push_back(r.UInt32(52 + 4 * i));
    }
    return object;
}

TEmfObject ReadEmfBrush(const TEmfRecord& r)
{
    uint32_t style = r.UInt32(12);
    // Any other style, such as BS_PATTERN in this record, is drawn as a solid brush in the
    // record's colour.
    if (style != BS_SOLID && style != BS_NULL && style != BS_HATCHED) style = BS_SOLID;
    return BrushObject(style, r.UInt32(16), r.UInt32(20));
}

TEmfObject ReadEmfPatternBrush(const TEmfRecord& r)
{
    // BS_DIBPATTERNPT is at least BS_PATTERN, which is what PrepareBrush checks to treat the brush
    // as a pattern. The colour is not used for a pattern.
    TEmfObject object = BrushObject(BS_DIBPATTERNPT, 0);
    r.Require(12, 5, 4);  // usage, then header and bits as offset and size pairs
    // The whole record is kept as the pattern source. Offsets 12 to 28 are read again when the
    // brush is decoded.
    object.Brush.Pattern = r;
    object.Brush.Mono = r.Type() == EMR_CREATEMONOBRUSH;
    return object;
}

bool DecodeEmfPattern(const TEmfBrush& brush, TEmfDib& dib)
{
    const TEmfRecord& r = brush.Pattern;
    // A brush without a pattern record has a size of 0 and is refused before any field is read.
    // Offset 12 is the usage, 16 and 20 are the header's offset and size, and 24 and 28 are the
    // bits' offset and size. A decoded bitmap without pixels also counts as a failure.
    return r.Size() != 0 &&
           DecodeEmfDib(r, r.UInt32(16), r.UInt32(20), r.UInt32(24), r.UInt32(28), r.UInt32(12), dib) &&
           !dib.Pixels.empty();
}

TEmfObject ReadEmfFont(const TEmfRecord& r)
{
    // LOGFONTW after the object index; the face name is 32 UTF-16 units.
    r.Require(12, 92);
    TEmfObject object;
    object.Kind = TEmfObject::okFont;
    TEmfFont& font = object.Font;
    font.Height = r.Int32(12);
    font.Width = r.Int32(16);
    font.Escapement = r.Int32(20);
    font.Weight = r.Int32(28);
    font.Italic = r.UInt8(32) != 0;
    font.Underline = r.UInt8(33) != 0;
    font.StrikeOut = r.UInt8(34) != 0;
    font.Charset = r.UInt8(35);
    // Copying stops at the first zero unit. A name that fills all 32 units without a terminator is
    // kept whole.
    for (int i = 0; i < 32; ++i) {
        char16_t c = r.UInt16(40 + 2 * i);
        if (c == 0) break;
        font.FaceName.push_back(c);
    }
    return object;
}

TEmfObject EmfStockObject(uint32_t index)
{
    // Indexes not listed here, such as 9, give okNone, which SelectObject ignores.
    switch (index) {
    case 0: return BrushObject(BS_SOLID, 0xFFFFFF);
    case 1: return BrushObject(BS_SOLID, 0xC0C0C0);
    case 2: return BrushObject(BS_SOLID, 0x808080);
    case 3: return BrushObject(BS_SOLID, 0x404040);
    case 4: return BrushObject(BS_SOLID, 0x000000);
    case 5: return BrushObject(BS_NULL, 0);
    case 6: return PenObject(PS_SOLID, 0xFFFFFF, 0);
    case 7: return PenObject(PS_SOLID, 0x000000, 0);
    case 8: return PenObject(PS_NULL, 0, 0);
    case 10:
    case 11:
    case 16: return FontObject(u"Courier New", 16);
    case 12:
    case 13:
    // Index 13 gets weight 700, and 12 and 14 get 400.
    case 14: return FontObject(u"Arial", 16, index == 13 ? 700 : 400);
    // The negative height sets the character height rather than the cell height.
    case 17: return FontObject(u"Arial", -11);
    case 15: {
        TEmfObject palette;
        palette.Kind = TEmfObject::okPalette;
        return palette;
    }
    case 18: return BrushObject(BS_SOLID, 0xFFFFFF);
    case 19: return PenObject(PS_SOLID, 0x000000, 0);
    default: return TEmfObject();
    }
}
