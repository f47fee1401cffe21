/*
 * Lets a picture hold one owned graphic of any class, chosen by extension from classes registered
 * at run time or else from the image-format table. Every replacement of the graphic goes through
 * TakeGraphic. It frees the old graphic, forwards the new one's change events to the picture's own
 * OnChange and raises that event once. SetGraphic and LoadFromFile build the new graphic
 * completely first and delete it if that throws, so a failure leaves the old graphic in place.
 */
#include "graphics/Picture.h"

#include <optional>
#include <vector>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphic.h"
#include "graphics/ImageFormats.h"

namespace {

struct TFileFormat {
    String Extension;  // lower case, no dot
    String Description;
    TGraphicFactory Factory;
};

// Classes registered with RegisterFileFormat; the table of image formats
// gives the rest.
std::vector<TFileFormat>& RegisteredFormats()
{
    // A function-local static, so registrations made from static objects in other files find it
    // constructed, whatever the order of initialisation.
    static std::vector<TFileFormat> formats;
    return formats;
}

String NormalExtension(const String& extension)
{
    const String lower = LowerCase(extension);
    return !lower.empty() && lower[0] == '.' ? lower.substr(1) : lower;
}

// The registered class of the extension, else the table's row for it.
std::optional<TFileFormat> FindFileFormat(const String& extension)
{
    const String key = NormalExtension(extension);
    // Registered classes are searched first, so they override the table.
    for (const TFileFormat& format : RegisteredFormats())
        if (format.Extension == key) return format;
    const TImageFormat* row = FindImageFormat("." + key);
    // Table rows without a factory are formats that no graphic class loads.
    if (!row || !row->NewGraphic) return std::nullopt;
    return TFileFormat{key, row->Description, row->NewGraphic};
}

}  // namespace

void TPicture::RegisterFileFormat(const String& extension, const String& description, TGraphicFactory factory)
{
    const String key = NormalExtension(extension);
    for (TFileFormat& format : RegisteredFormats()) {
        if (format.Extension == key) {
            format.Description = description;
            format.Factory = factory;
            return;
        }
    }
    RegisteredFormats().push_back({key, description, factory});
}

String TPicture::FileFormatDescription(const String& extension)
{
    const std::optional<TFileFormat> format = FindFileFormat(extension);
    return format ? format->Description : String();
}

TPicture::~TPicture() { delete FGraphic; }

void TPicture::TakeGraphic(TGraphic* graphic)
{
    // Callers must not pass the current graphic, since it would be freed and then kept. SetGraphic
    // returns early in that case.
    delete FGraphic;
    FGraphic = graphic;
    // The handler captures this. The picture frees the graphic in its destructor, so the handler
    // does not outlive the picture.
    if (FGraphic) FGraphic->SetOnChange([this](TObject*) { Changed(); });
    Changed();
}

void TPicture::Changed()
{
    if (FOnChange) FOnChange(this);
}

void TPicture::SetGraphic(TGraphic* graphic)
{
    if (graphic == FGraphic) return;
    if (!graphic) {
        TakeGraphic(nullptr);
        return;
    }
    TGraphic* copy = graphic->Create();
    try {
        copy->Assign(graphic);
    } catch (...) {
        delete copy;
        throw;
    }
    TakeGraphic(copy);
}

TBitmap* TPicture::Bitmap()
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic)) return bitmap;
    auto* bitmap = new TBitmap;
    TakeGraphic(bitmap);
    return bitmap;
}

int TPicture::Width() const { return FGraphic ? FGraphic->Width() : 0; }

int TPicture::Height() const { return FGraphic ? FGraphic->Height() : 0; }

void TPicture::LoadFromFile(const String& fileName)
{
    const String extension = LowerCase(ExtractFileExt(fileName));
    const std::optional<TFileFormat> format = FindFileFormat(extension);
    if (!format) throw EInvalidGraphic("Unknown picture file extension (" + extension + ")");
    TGraphic* graphic = format->Factory();
    try {
        graphic->LoadFromFile(fileName);
    } catch (...) {
        delete graphic;
        throw;
    }
    TakeGraphic(graphic);
}

void TPicture::SaveToFile(const String& fileName)
{
    if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent* source)
{
    if (!source) {
        SetGraphic(nullptr);
    } else if (auto* picture = dynamic_cast<TPicture*>(source)) {
        // Assigning a picture to itself does nothing.
        if (picture != this) SetGraphic(picture->Graphic());
    } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
        SetGraphic(graphic);
    } else {
        TPersistent::Assign(source);
    }
}

void TPicture::AssignTo(TPersistent* dest)
{
    // An empty picture falls back to TPersistent's handling.
    if (FGraphic)
        dest->Assign(FGraphic);
    else
        TPersistent::AssignTo(dest);
}
