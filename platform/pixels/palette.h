// Palette reduction of a rendered square for the 8- and 4-bit icon images:
// an adaptive palette per image, from statistics that both images share,
// and one index per pixel, laid out as a bottom-up device-independent
// bitmap. Pure arithmetic on buffers, the same bytes for the same picture on
// every run and thread. It fetches nothing and knows nothing of icons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pixels/resampler.h"

// Wu's moments of one cell of the colour histogram, summed from the origin.
struct PaletteMoment {
    int64_t weight = 0;
    int64_t sumR = 0;
    int64_t sumG = 0;
    int64_t sumB = 0;
    int64_t sumSquares = 0;
};

// Wu's cumulative moments over the 5-bit colour cube, kept only for the
// values that occur on each axis: position p (0 to 32) of axis a stands at
// step[a][p] of sides[a], the number of occurring values up to p, so that a
// picture of few colours sums a small table and not 33^3 cells.
struct PaletteMoments {
    uint8_t step[3][33] = {};  // red, green, blue
    int sides[3] = {};         // occurring values and the zero plane, per axis
    std::vector<PaletteMoment> cells;
};

// What the 8- and 4-bit images of one square share, gathered from it once:
// its opaque colours in pixel order, the distinct ones while there are few,
// and Wu's moments, made by the first image that needs them. Kept from one
// square to the next, the vectors keep their memory.
struct PaletteStatistics {
    std::vector<uint32_t> opaque;    // 0xRRGGBB of every opaque pixel, top row first
    std::vector<uint32_t> distinct;  // ascending; empty once there are more than 256
    bool hasMoments = false;
    PaletteMoments moments;
};

// Fills statistics from image (top row first, blue, green, red, alpha).
void GatherPaletteStatistics(const PixelImage& image, PaletteStatistics* statistics);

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
