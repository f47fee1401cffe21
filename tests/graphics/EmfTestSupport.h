#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/EmfDib.h"
#include "graphics/EmfObjects.h"
#include "graphics/EmfReader.h"
#include "graphics/EmfRecords.h"
#include "graphics/EmfText.h"
#include "graphics/Metafile.h"

// Builds small metafiles record by record. The reference device has 10
// pixels a millimetre, and the frame is width x height of those pixels, so
// the picture is drawn at 1 logical unit = 1 pixel in MM_TEXT.
class TEmfWriter {
public:
    TEmfWriter(int width, int height)
    {
        Word(EMR_HEADER), Word(108);
        Word(0), Word(0), Word(width - 1), Word(height - 1);            // bounds
        Word(0), Word(0), Word(width * 10 - 1), Word(height * 10 - 1);  // frame, 0.01 mm
        Word(ENHMETA_SIGNATURE), Word(0x10000), Word(0), Word(0);       // bytes, records set later
        Word(0), Word(0), Word(0), Word(0);                             // handles, description, palette
        Word(1000), Word(1000), Word(100), Word(100);                   // device pixels, millimetres
        Word(0), Word(0), Word(0), Word(100000), Word(100000);          // pixel format, OpenGL, micrometres
    }

    // A record of 32-bit fields after its type and size.
    TEmfWriter& Record(uint32_t type, std::initializer_list<uint32_t> fields)
    {
        return Record(type, std::vector<uint32_t>(fields));
    }
    TEmfWriter& Record(uint32_t type, const std::vector<uint32_t>& fields)
    {
        Word(type), Word(uint32_t(8 + 4 * fields.size()));
        for (uint32_t f : fields) Word(f);
        ++FRecords;
        return *this;
    }
    // Raw bytes, for records whose size field lies.
    TEmfWriter& Raw(const std::vector<uint32_t>& words)
    {
        for (uint32_t w : words) Word(w);
        return *this;
    }

    std::vector<uint8_t> Bytes(bool withEof = true) const
    {
        TEmfWriter copy = *this;
        if (withEof) copy.Record(EMR_EOF, {0, 16, 20});
        copy.Put(48, uint32_t(copy.FBytes.size()));
        copy.Put(52, copy.FRecords + 1);
        return copy.FBytes;
    }

    static uint32_t Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    }
    static uint32_t Points16(int16_t x, int16_t y) { return uint16_t(x) | uint32_t(uint16_t(y)) << 16; }

private:
    void Word(uint32_t w)
    {
        for (int i = 0; i < 4; ++i) FBytes.push_back(uint8_t(w >> (8 * i)));
    }
    void Put(size_t at, uint32_t w)
    {
        for (int i = 0; i < 4; ++i) FBytes[at + i] = uint8_t(w >> (8 * i));
    }

    std::vector<uint8_t> FBytes;
    uint32_t FRecords = 0;
};

inline uint32_t U(int32_t v) { return uint32_t(v); }

inline void LoadMetafile(TMetafile& metafile, const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    metafile.LoadFromStream(&stream);
}

// The metafile drawn with TCanvas::Draw at (0, 0) on a white 24-bit bitmap of
// its own size.
inline std::unique_ptr<TBitmap> RenderMetafile(const std::vector<uint8_t>& bytes)
{
    TMetafile metafile;
    LoadMetafile(metafile, bytes);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->Canvas()->Brush()->SetColor(clWhite);
    bitmap->SetSize(metafile.Width(), metafile.Height());
    bitmap->Canvas()->Draw(0, 0, &metafile);
    return bitmap;
}
