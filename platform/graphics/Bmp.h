#pragma once

class TBitmap;
class TStream;

// The BMP file format, for TBitmap (its LoadFromStream and SaveToStream are
// defined with the format, in Bmp.cpp).
//
// Reading takes BITMAPCOREHEADER (OS/2 1.x), the OS/2 2.x header of 16 or 64
// bytes, BITMAPINFOHEADER and its V2 to V5 versions; 1, 2, 4, 8, 16, 24 and
// 32 bits a pixel; uncompressed, RLE4, RLE8, BITFIELDS and ALPHABITFIELDS
// data; rows bottom-up or top-down; colour tables shorter or longer than the
// bit count allows. What each kind becomes:
//   1, 4, 8 bits (RLE too)   pf1bit, pf4bit, pf8bit with the file's colour
//                            table as palette; pixels the RLE data skips
//                            are index 0
//   2 bits                   pf4bit, same indexes, the file's palette
//   16 bits 5-5-5            pf15bit (rows as stored)
//   16 bits 5-6-5 bitfields  pf16bit (rows as stored)
//   other 16-bit bitfields   pf24bit, each channel scaled to 8 bits
//   24 bits                  pf24bit
//   32 bits uncompressed     pf32bit, rows as stored
//   32-bit bitfields         pf32bit, channels scaled to 8 bits, fourth byte 0
// Alpha channels are dropped. Embedded JPEG or PNG data, OS/2 Huffman and
// RLE24 data and 64-bit pixels are refused. Every size and offset is checked
// against the bytes the stream holds before anything is read or allocated;
// what does not add up raises EInvalidGraphic and leaves the bitmap as it
// was. RLE data that ends early or runs off the picture stops there.
void ReadBmp(TStream* stream, TBitmap& bitmap);

// Writes a BITMAPFILEHEADER and BITMAPINFOHEADER BMP: 1, 4, 8 bits with the
// full colour table, pf15bit as 16 bits 5-5-5, pf16bit as 16-bit bitfields
// 5-6-5, 24 bits, and pf32bit and pfDevice as 32 bits. Rows bottom-up.
void WriteBmp(TStream* stream, const TBitmap& bitmap);
