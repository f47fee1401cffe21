// Writes one picture in each of the newer formats into a folder, each a
// different flat colour, with the formats' own encoders (FormatWriters.h):
//   write_formats FOLDER
// Prints each file's name and its colour (RRGGBB) a line, in name order.
#include <cstdio>
#include <functional>
#include <string>

#include "graphics/Jpeg.h"
#include "tests/formats/FormatWriters.h"
#include "tests/support/ImageFiles.h"

namespace {

TRgbPicture Flat(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    TRgbPicture picture{width, height, 3, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (size_t i = 0; i < picture.Pixels.size(); i += 3) {
        picture.Pixels[i] = red;
        picture.Pixels[i + 1] = green;
        picture.Pixels[i + 2] = blue;
    }
    return picture;
}

struct TFormatFile {
    const char* Name;
    uint8_t Red, Green, Blue;  // multiples of 51, which GIF keeps
    std::function<void(const std::string&, const TRgbPicture&)> Write;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_formats FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const TFormatFile files[] = {
        {"k1.heic", 204, 0, 0, [](auto& p, auto& s) { WriteHeif(p, s, heif_compression_HEVC); }},
        {"k2.avif", 0, 153, 0, [](auto& p, auto& s) { WriteHeif(p, s, heif_compression_AV1); }},
        {"k3.webp", 0, 0, 204, [](auto& p, auto& s) { WriteWebp(p, s, false); }},
        {"k4.tif", 204, 153, 0, [](auto& p, auto& s) { WriteTiff(p, s); }},
        {"k5.gif", 153, 0, 153, [](auto& p, auto& s) { WriteGif(p, s, false); }},
        {"k6.jxl", 0, 153, 153, [](auto& p, auto& s) { WriteJxl(p, s); }},
        {"k7.dng", 102, 51, 0,
         [](auto& p, auto& s) { WriteDng(p, JpegFileBytes(BitmapOf(s).get()), s.Width, s.Height, 1); }},
    };
    try {
        for (const TFormatFile& file : files) {
            file.Write(folder + "/" + file.Name, Flat(320, 240, file.Red, file.Green, file.Blue));
            std::printf("%s %02x%02x%02x\n", file.Name, file.Red, file.Green, file.Blue);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_formats: %s\n", error.what());
        return 1;
    }
    return 0;
}
