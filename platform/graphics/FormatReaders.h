#pragma once

#include <memory>

#include "graphics/PictureReader.h"

// The readers of the formats the class library knows, one file each; the
// table of formats (ImageFormats.h) makes them.

// How many times its thumbnail's size, at most, a metafile is played at
// before it is averaged down: enough for thin lines and small text to come
// out as at the full frame, without memory for frames of hundreds of
// megapixels.
constexpr int MetafileOversampling = 8;

// BMP: the whole file is read by ReadHeader.
std::unique_ptr<TPictureReader> NewBmpReader();
// JPEG: the header and EXIF orientation; decoded at the largest DCT
// reduction (1/2, 1/4, 1/8) that still covers the asked size.
std::unique_ptr<TPictureReader> NewJpegReader();
// EMF: played at no more than MetafileOversampling times the asked size, or
// at its own size when that fits it, on white.
std::unique_ptr<TPictureReader> NewEmfReader();
// WebP (libwebp): the first frame, decoded and scaled by libwebp to the
// asked size; alpha over white.
std::unique_ptr<TPictureReader> NewWebpReader();
// TIFF (libtiff): the first page, or the smallest reduced-resolution page of
// its shape that still covers the asked size, averaged down to the asked size
// while its strips or tiles are read; 8- and 16-bit samples, grey, palette,
// RGB, YCbCr and CMYK, alpha over white; the Orientation tag.
std::unique_ptr<TPictureReader> NewTiffReader();
// GIF (giflib): the first frame at the screen's size, on white, averaged
// down to the asked size while its rows are decoded; the screen is checked
// against the limits before anything is allocated.
std::unique_ptr<TPictureReader> NewGifReader();
// HEIF, HEIC and AVIF (libheif): the primary image with its own
// transformations, or its smallest stored thumbnail that covers the asked
// size; alpha over white. Refused before decoding when a coded picture, grid
// or overlay of the chosen image passes the limits (HeifItemSizes.h).
std::unique_ptr<TPictureReader> NewHeifReader();
// Camera raw (LibRaw): the embedded preview only, never the raw data; a JPEG
// preview at its largest DCT reduction that covers the asked size; the
// camera's orientation.
std::unique_ptr<TPictureReader> NewRawReader();
// JPEG XL (libjxl): the first frame at its own size, oriented by libjxl;
// alpha over white.
std::unique_ptr<TPictureReader> NewJxlReader();
