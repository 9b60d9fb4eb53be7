// Palette reduction of a rendered square for the 8- and 4-bit icon images:
// an adaptive palette per image, from statistics that both images share,
// and one index per pixel, laid out as a bottom-up device-independent
// bitmap. Pure arithmetic on buffers, the same bytes for the same picture on
// every run and thread. It fetches nothing and knows nothing of icons.
#pragma once

#include <cstdint>

#include "platform/pixels/quantizer.h"
#include "platform/pixels/resampler.h"

// Reduces image, whose statistics have been gathered, to 2^bitsPerPixel
// colours, bitsPerPixel 8 or 4. colours receives all 2^bitsPerPixel entries
// as blue, green, red, 0 (unused entries zero); bits receives image.height
// rows, bottom row first, each padded to a multiple of 4 bytes, at 4 bits per
// pixel the left pixel in the high nibble. A picture of at most 2^b distinct
// colours keeps them exactly. Fully transparent pixels (alpha 0, which the
// icon's mask hides) take no palette entry; they get the entry nearest black.
// Any other bitsPerPixel or an empty image writes nothing.
void ReduceToPalette(const PixelImage& image, PaletteStatistics* statistics, int bitsPerPixel, uint8_t* colours,
                     uint8_t* bits);
