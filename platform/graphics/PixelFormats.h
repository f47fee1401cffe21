#pragma once

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// Bits a pixel takes in a bitmap's rows: pfDevice is laid out as pf32bit,
// pf15bit as pf16bit; 0 for pfCustom.
int PixelFormatBits(TPixelFormat format);

// The nearest-pixel rule of every stretch: the source pixel (of sourceSize)
// that target pixel `target` (of targetSize) shows is the one under the
// target pixel's centre. No averaging.
int NearestSourcePixel(int target, int sourceSize, int targetSize);
