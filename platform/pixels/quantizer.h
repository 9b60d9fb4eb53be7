// Choosing the palette of an 8- or 4-bit icon image: the statistics that
// both images of a square share, and from them the entries: the distinct
// colours themselves while there are few, else Wu's quantizer, its spare
// entries filled and refined by k-means. Pure arithmetic, the same palette
// for the same picture on every run and thread; it matches no pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pixels/palette_match.h"
#include "platform/pixels/resampler.h"

// Wu's moments of one cell of the colour histogram, summed from the origin,
// in 32 bits: the table has many more cells than a small picture has
// pixels, so its size is the cost. They are gathered from at most
// kMaxMomentPixels pixels, whose sums of squares fit (8192 times 3 * 255^2);
// a picture of more opaque pixels gives an even sample of them.
constexpr size_t kMaxMomentPixels = 8192;

struct PaletteMoment {
    int32_t weight = 0;
    int32_t sumR = 0;
    int32_t sumG = 0;
    int32_t sumB = 0;
    int32_t sumSquares = 0;
};

// Wu's cumulative moments over the 5-bit colour cube, kept only for the
// values that occur on each axis: position p (0 to 32) of axis a stands at
// step[a][p] of sides[a], the number of occurring values up to p, so that a
// picture of few colours sums a small table and not 33^3 cells.
struct PaletteMoments {
    uint8_t step[3][33] = {};    // red, green, blue
    uint8_t begins[3][34] = {};  // the first position of each step, per axis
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

// At most maxColours entries for the picture whose statistics these are:
// its distinct colours exactly when there are no more than maxColours, and
// one black entry when nothing is opaque. Makes the moments on first need.
std::vector<PaletteColour> ChoosePalette(PaletteStatistics* statistics, size_t maxColours);
