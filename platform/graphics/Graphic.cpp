/*
 * Default behaviour of the picture base class: setters mark the graphic modified and raise
 * OnChange, two graphics are compared by saving both to memory streams, and file loading and
 * saving open a file stream and pass it to the stream methods. Shared picture holders free
 * themselves on their last release.
 */
#include "graphics/Graphic.h"

#include <algorithm>
#include <typeinfo>

#include "base/Streams.h"

void TGraphic::Changed(TObject* sender)
{
    FModified = true;
    if (FOnChange) FOnChange(sender);
}

bool TGraphic::Equals(TGraphic* graphic)
{
    if (!graphic) return false;
    if (graphic == this) return true;
    if (typeid(*graphic) != typeid(*this)) return false;
    // When either graphic is empty, no bytes are written: they are equal only if both are empty.
    if (GetEmpty() || graphic->GetEmpty()) return GetEmpty() == graphic->GetEmpty();
    TMemoryStream mine;
    TMemoryStream theirs;
    WriteData(&mine);
    graphic->WriteData(&theirs);
    // Sizes are compared first, so std::equal never reads past the end of theirs.
    return mine.Size() == theirs.Size() && std::equal(mine.Memory(), mine.Memory() + mine.Size(), theirs.Memory());
}

HPALETTE TGraphic::GetPalette() const { return nullptr; }

void TGraphic::SetPalette(HPALETTE palette) { DeleteObject(palette); }

bool TGraphic::GetTransparent() const { return FTransparent; }

void TGraphic::SetTransparent(bool transparent)
{
    // An unchanged value returns early, so OnChange is not raised.
    if (transparent == FTransparent) return;
    FTransparent = transparent;
    Changed(this);
}

void TGraphic::ReadData(TStream* stream) { LoadFromStream(stream); }

void TGraphic::WriteData(TStream* stream) { SaveToStream(stream); }

void TGraphic::LoadFromFile(const String& fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const String& fileName)
{
    TFileStream stream(fileName, fmCreate);
    SaveToStream(&stream);
}

void TSharedImage::Release()
{
    // After two References, the first Release leaves 1 and returns; the second reaches 0, frees
    // the handle and deletes the holder.
    if (--FRefCount > 0) return;
    FreeHandle();
    delete this;
}
