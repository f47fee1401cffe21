#pragma once

#include <cstdint>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Types.h"
#include "graphics/GraphicsObjects.h"
#include "graphics/Palette.h"

class TCanvas;
class TStream;

// A picture that cannot be read, made or drawn: damaged or unsupported data,
// a size beyond the limits, an unsupported pixel format.
DECLARE_EXCEPTION(EInvalidGraphic, Exception);

// Base of every picture class (bitmap, JPEG image, metafile, PNG image).
// A class derives from it and overrides the pure operations; the defaults of
// the others are described at each. Width(), Height(), Empty(), Palette() and
// Transparent() read through the virtual getters.
class TGraphic : public TPersistent {
public:
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    // A new, empty graphic of the same class (the virtual constructor).
    virtual TGraphic* Create() const = 0;

    // Sets Modified and raises OnChange with sender.
    virtual void Changed(TObject* sender);
    // Draws the whole picture scaled into rect (TCanvas::Draw and
    // StretchDraw come here).
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    // Same class and the same bytes when both are saved to a stream.
    virtual bool Equals(TGraphic* graphic);
    virtual bool GetEmpty() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetWidth() const = 0;
    // No palette (null) unless a class keeps one.
    virtual HPALETTE GetPalette() const;
    // The graphic takes the palette over; the base class frees it at once.
    virtual void SetPalette(HPALETTE palette);
    virtual bool GetTransparent() const;
    virtual void SetTransparent(bool transparent);  // stores it, then Changed
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    // Read and write the picture at the stream's position; the defaults call
    // LoadFromStream and SaveToStream.
    virtual void ReadData(TStream* stream);
    virtual void WriteData(TStream* stream);
    // Opens the file with fmOpenRead | fmShareDenyWrite and calls
    // LoadFromStream; EFOpenError when it cannot be opened.
    virtual void LoadFromFile(const String& fileName);
    // Creates the file (fmCreate) and calls SaveToStream.
    virtual void SaveToFile(const String& fileName);
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
    virtual void LoadFromClipboardFormat(uint16_t format, THandle data, HPALETTE palette) = 0;
    virtual void SaveToClipboardFormat(uint16_t& format, THandle& data, HPALETTE& palette) = 0;

    int Width() const { return GetWidth(); }
    int Height() const { return GetHeight(); }
    bool Empty() const { return GetEmpty(); }
    HPALETTE Palette() const { return GetPalette(); }
    bool Transparent() const { return GetTransparent(); }
    bool Modified() const { return FModified; }
    void SetModified(bool modified) { FModified = modified; }

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }

private:
    TNotifyEvent FOnChange;
    bool FModified = false;
    bool FTransparent = false;
};

// A holder of picture data shared by several graphics, with a plain
// reference count. It starts at 0; each sharer calls Reference once and
// Release once. The last Release calls FreeHandle and then deletes the
// holder, so holders are created with new.
class TSharedImage : public TObject {
public:
    void Reference() { ++FRefCount; }
    void Release();
    int RefCount() const { return FRefCount; }

protected:
    // Gives back what the holder keeps outside its own fields.
    virtual void FreeHandle() = 0;

private:
    int FRefCount = 0;
};
