#pragma once

#include "base/Classes.h"
#include "base/Types.h"
#include "graphics/GraphicsObjects.h"

class TBitmap;
class TGraphic;

// Makes a new, empty graphic of one class.
using TGraphicFactory = TGraphic* (*)();

// A picture of any registered class, chosen by file extension when loading.
// The picture owns its graphic. The formats of the table of image formats
// (ImageFormats.h) are known from the start; other classes can be added with
// RegisterFileFormat, which also overrides the table for an extension.
class TPicture : public TPersistent {
public:
    TPicture() = default;
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The graphic, or null for an empty picture.
    TGraphic* Graphic() const { return FGraphic; }
    // Keeps a copy of graphic (a new graphic of its class, assigned from
    // it); null empties the picture.
    void SetGraphic(TGraphic* graphic);
    // The graphic as a bitmap; a picture that holds anything else is
    // emptied first and given a new, empty bitmap.
    TBitmap* Bitmap();

    int Width() const;   // 0 when empty
    int Height() const;  // 0 when empty

    // Picks the graphic class by the file's extension (any case) and has a
    // new graphic of it load the file; the picture's graphic is replaced only
    // when that succeeded. EInvalidGraphic "Unknown picture file extension
    // (.gif)" for an extension nobody registered.
    void LoadFromFile(const String& fileName);
    // Saves the graphic to the file; an empty picture writes nothing.
    void SaveToFile(const String& fileName);

    // From a picture or a graphic (copied as SetGraphic does), or null
    // (empties); other sources as TPersistent.
    void Assign(TPersistent* source) override;

    // Raised whenever the picture or its graphic changes.
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }

    // Registers (or replaces) the class for an extension, given with or
    // without its dot, in any case: RegisterFileFormat("jpg", "JPEG Image
    // File", [] () -> TGraphic* { return new TJPEGImage; }). Calling it from a
    // static object in the class's own .cpp is safe: the table is built on
    // first use.
    static void RegisterFileFormat(const String& extension, const String& description, TGraphicFactory factory);
    // The description of a registered extension, or an empty text.
    static String FileFormatDescription(const String& extension);

protected:
    void AssignTo(TPersistent* dest) override;

private:
    void TakeGraphic(TGraphic* graphic);
    void Changed();

    TGraphic* FGraphic = nullptr;
    TNotifyEvent FOnChange;
};
