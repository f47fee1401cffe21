// Camera raw files through LibRaw, which is asked only for the preview the
// camera embedded: the raw data itself is never developed. A JPEG preview
// goes through the JPEG decoder at its largest DCT reduction that covers the
// asked size; the camera's orientation comes from LibRaw.
#include "graphics/FormatReaders.h"

#include <libraw/libraw.h>

#include <initializer_list>
#include <vector>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/DecodedPixels.h"
#include "graphics/Graphic.h"
#include "graphics/Jpeg.h"
#include "graphics/Limits.h"

namespace {

// LibRaw's flip (0 none, 3 half a turn, 5 a quarter turn to the left, 6 to
// the right) as an EXIF orientation.
int OrientationOfFlip(int flip)
{
    switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
    }
}

class TRawReader : public TPictureReader {
public:
    TPictureHeader ReadHeader(const String& fileName) override
    {
        FFileName = ExtractFileName(fileName);
        FBitmapPreview.clear();
        std::vector<uint8_t> bytes = ReadPictureFile(fileName);
        FRaw.recycle();
        FRaw.imgdata.params.max_raw_memory_mb = unsigned(MaxImageBytes >> 20);
        Check(FRaw.open_buffer(bytes.data(), bytes.size()));
        Check(FRaw.unpack_thumb());
        const libraw_thumbnail_t& preview = FRaw.imgdata.thumbnail;
        const int orientation = OrientationOfFlip(FRaw.imgdata.sizes.flip);
        if (preview.tformat == LIBRAW_THUMBNAIL_JPEG) {
            FIsJpeg = true;
            FJpeg.LoadFromBytes(std::vector<uint8_t>(preview.thumb, preview.thumb + preview.tlength));
            FRaw.recycle();
            return {FJpeg.Width(), FJpeg.Height(), orientation};
        }
        if (preview.tformat == LIBRAW_THUMBNAIL_BITMAP && preview.tcolors == 3 &&
            int64_t(preview.tlength) >= int64_t(preview.twidth) * preview.theight * 3) {
            FIsJpeg = false;
            FWidth = preview.twidth;
            FHeight = preview.theight;
            CheckedImageSize(FWidth, FHeight, 24);
            FBitmapPreview.assign(preview.thumb, preview.thumb + size_t(FWidth) * FHeight * 3);
            FRaw.recycle();
            return {FWidth, FHeight, orientation};
        }
        FRaw.recycle();
        throw EInvalidGraphic("Camera raw file " + FFileName + " has no preview that can be shown");
    }

    TBitmap* Decode(TBitmap& into, int width, int height) override
    {
        if (FIsJpeg) {
            FJpeg.SetScale(CoveringScale(FJpeg.Width(), FJpeg.Height(), width, height));
            FJpeg.DecodeInto(&into);
            return &into;
        }
        PrepareBitmap(into, FWidth, FHeight);
        for (int y = 0; y < FHeight; ++y)
            PutRgb(&FBitmapPreview[size_t(3) * FWidth * y], FWidth, static_cast<uint8_t*>(into.ScanLine(y)));
        return &into;
    }

private:
    void Check(int status)
    {
        if (status == LIBRAW_SUCCESS) return;
        FRaw.recycle();
        if (status == LIBRAW_UNSUFFICIENT_MEMORY) throw EOutOfMemory("LibRaw is out of memory");
        if (status == LIBRAW_NO_THUMBNAIL)
            throw EInvalidGraphic("Camera raw file " + FFileName + " has no embedded preview");
        throw EInvalidGraphic("Camera raw file " + FFileName + " cannot be read: " + libraw_strerror(status));
    }

    String FFileName;
    LibRaw FRaw;
    bool FIsJpeg = true;
    TJPEGImage FJpeg;
    std::vector<uint8_t> FBitmapPreview;  // red, green, blue
    int FWidth = 0, FHeight = 0;
};

}  // namespace

std::unique_ptr<TPictureReader> NewRawReader() { return std::make_unique<TRawReader>(); }
