#pragma once

#include <memory>

#include "graphics/Graphic.h"

class TEmfReader;

// An enhanced metafile (EMF). Its size in pixels comes from the header's
// frame (0.01 mm, both edges inclusive) and the reference device's pixels
// per millimetre: width = round((Right - Left + 1) * device pixels /
// (100 * device millimetres)), height likewise, at least 1; a reference
// device without a positive size counts as 96 pixels an inch. Drawing plays
// the records into the target rectangle and paints only what they paint, so
// the background shows elsewhere; EMF+ records are skipped, so dual files
// draw from their plain records. Registered with TPicture for .emf.
class TMetafile : public TGraphic {
public:
    TMetafile();
    ~TMetafile() override;

    TGraphic* Create() const override;
    // From another metafile: shares its records and takes its size.
    void Assign(TPersistent* source) override;

    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override { return !FReader; }
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    // The size the picture is drawn at by TCanvas::Draw.
    void SetWidth(int width) override;
    void SetHeight(int height) override;

    // Reads the metafile from the stream's position to its end. Data that is
    // not an enhanced metafile, a damaged header or a size beyond the limits
    // of graphics/Limits.h raise EInvalidGraphic and leave the metafile as it
    // was. Records damaged further on end the picture there when it is drawn.
    void LoadFromStream(TStream* stream) override;
    // Writes the metafile's bytes; an empty metafile writes nothing.
    void SaveToStream(TStream* stream) override;
    // The clipboard is not supported: both do nothing.
    void LoadFromClipboardFormat(uint16_t format, THandle data, HPALETTE palette) override;
    void SaveToClipboardFormat(uint16_t& format, THandle& data, HPALETTE& palette) override;

private:
    std::shared_ptr<const TEmfReader> FReader;
    int FWidth = 0;
    int FHeight = 0;
};
