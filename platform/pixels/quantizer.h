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

// One occupied cell of the 5-bit colour cube and Wu's moments of the
// colours in it, in 32 bits. They are gathered from at most
// kMaxMomentPixels pixels, whose sums of squares fit (8192 times 3 * 255^2);
// a picture of more opaque pixels gives an even sample of them.
constexpr size_t kMaxMomentPixels = 8192;

struct PaletteCell {
    int32_t weight = 0;
    int32_t sumR = 0;
    int32_t sumG = 0;
    int32_t sumB = 0;
    int32_t sumSquares = 0;
    uint8_t position[3] = {};  // red, green, blue: 1 to 32, the zero plane below them
};

// One of Wu's cuts: the box cut and the mean colours of its two halves, the
// lower of which keeps the box's place.
struct PaletteCut {
    size_t box = 0;
    PaletteColour lower;
    PaletteColour upper;
};

// The occupied cells only, not the 33^3 of a summed table: a small picture
// has far fewer, and a box's sums are those of its cells. Wu's cuts reorder
// them so that each box's cells are a run; every order sums the same.
struct PaletteMoments {
    std::vector<PaletteCell> cells;
    // Per cell of the cube, one more than its index in cells while they are
    // gathered; all zero between.
    std::vector<uint16_t> slots;
    // The cuts made for a palette of up to cutFor entries, in order, from
    // the whole cube's mean colour (none where nothing is opaque). A palette
    // of fewer entries is made by the same cuts in the same order, so it is
    // read from their first ones.
    size_t cutFor = 0;
    bool weighed = false;
    PaletteColour whole;
    std::vector<PaletteCut> cuts;
};

// A distinct opaque colour and how many pixels have it.
struct PaletteTally {
    uint32_t colour = 0;  // 0xRRGGBB
    size_t pixels = 0;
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
    // Each opaque colour once, in the order first met, so that k-means and
    // the spare entries look a colour up once however many pixels share
    // it; and the open-addressed set, of indices into it plus one, that
    // finds a colour's place while it is made.
    std::vector<PaletteTally> tally;
    std::vector<uint32_t> tallySlots;
};

// Fills statistics from image (top row first, blue, green, red, alpha).
void GatherPaletteStatistics(const PixelImage& image, PaletteStatistics* statistics);

// At most maxColours entries for the picture whose statistics these are:
// its distinct colours exactly when there are no more than maxColours, and
// one black entry when nothing is opaque. Makes the moments on first need,
// and Wu's cuts for the most entries asked for yet.
std::vector<PaletteColour> ChoosePalette(PaletteStatistics* statistics, size_t maxColours);
