// Small valid files of the newer formats to start their fuzzers from, made
// by the formats' own encoders: make_format_seeds FOLDER writes
// FOLDER/<reader>/... for each reader of fuzz/run-short.
#include <sys/stat.h>

#include <string>

#include "tests/formats/FormatWriters.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::string root = argv[1];
    for (const char* reader : {"webp", "tiff", "gif", "heif", "jxl"}) mkdir((root + "/" + reader).c_str(), 0755);
    const TRgbPicture picture = PhotoLike(40, 30), alpha = PhotoLike(24, 32, 4);
    WriteWebp(root + "/webp/lossless.webp", picture, true);
    WriteWebp(root + "/webp/lossy.webp", picture, false);
    WriteWebp(root + "/webp/alpha.webp", alpha, false);
    WriteTiff(root + "/tiff/rgb.tif", picture);
    WriteTiff(root + "/tiff/rgb16.tif", picture, {16, false, 1, {}});
    WriteTiff(root + "/tiff/cmyk.tif", picture, {8, true, 1, {}});
    WriteTiff(root + "/tiff/alpha.tif", alpha, {8, false, 6, {}});
    TTiffLayout pages;
    pages.ReducedWidths = {20, 10};
    WriteTiff(root + "/tiff/pages.tif", picture, pages);
    WriteGif(root + "/gif/plain.gif", picture, false);
    WriteGif(root + "/gif/interlaced.gif", picture, true, 5);
    WriteHeif(root + "/heif/photo.heic", picture, heif_compression_HEVC, &picture, 16);
    WriteHeif(root + "/heif/alpha.avif", alpha, heif_compression_AV1);
    WriteJxl(root + "/jxl/photo.jxl", picture);
    WriteJxl(root + "/jxl/alpha.jxl", alpha);
    return 0;
}
