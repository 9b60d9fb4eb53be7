// Matching a picture to a palette that has been chosen: the nearest entry
// of a colour, and Floyd-Steinberg dithering of a whole picture onto the
// entries. Pure arithmetic, the same indices for the same picture and
// palette on every run; it chooses no palette and lays out no rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pixels/resampler.h"
#include "platform/pixels/vector_isa.h"

// Colours as blue, green, red in ints, so that dithered values may stray
// outside 0..255 before they are matched.
struct PaletteColour {
    int b = 0;
    int g = 0;
    int r = 0;
};

inline bool operator==(const PaletteColour& x, const PaletteColour& y) { return x.r == y.r && x.g == y.g && x.b == y.b; }

// Pixel index of image (top row first), and a colour as the 0xRRGGBB that
// the statistics keep.
inline PaletteColour PaletteColourAt(const PixelImage& image, size_t index) {
    const uint8_t* p = &image.bgra[index * 4];
    return {p[0], p[1], p[2]};
}

inline uint32_t PackedColour(const PaletteColour& c) {
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b);
}
inline PaletteColour UnpackedColour(uint32_t packed) {
    return {static_cast<int>(packed & 0xFF), static_cast<int>(packed >> 8 & 0xFF), static_cast<int>(packed >> 16)};
}

inline bool IsTransparentAt(const PixelImage& image, size_t index) { return image.bgra[index * 4 + 3] == 0; }

inline int ColourDistanceSquared(const PaletteColour& x, const PaletteColour& y) {
    const int db = x.b - y.b, dg = x.g - y.g, dr = x.r - y.r;
    return db * db + dg * dg + dr * dr;
}

// The palette sorted by the sum of its channels, for a nearest-colour
// search that can stop early (palette_match.cpp says why), laid out for
// four entries at a time: blue and green as pairs of 16-bit values, red
// beside a zero, and kSearchMargin far entries each side of the sorted ones
// so that a block of four never reads outside them. Laid out on the first
// sorted search: where the look at every entry runs, none is sorted.
constexpr size_t kSearchMargin = 4;

struct PaletteSearch {
    std::vector<PaletteColour> palette;
    std::vector<int16_t> blueGreen;  // b, g of each sorted entry, margins included
    std::vector<int16_t> redZero;    // r, 0 of each
    std::vector<int32_t> sums;       // r + g + b of each
    std::vector<uint16_t> entry;     // the palette index of each
    std::vector<uint16_t> position;  // the sorted position of each palette index
    // Per palette index, the squared distance to the nearest other entry (-1
    // until a search first needs it): a colour nearer an entry than half of
    // that has it as its nearest.
    std::vector<int32_t> clearance;
    // The first sorted position whose sum is at least s, for every s from
    // 0 to 3 * 255: the search starts there without a binary search.
    std::vector<uint16_t> firstWithSum;
    // Where the look at every entry runs (RunsAvx2), the palette again in
    // palette order for it, padded to a block of eight with copies of the
    // last: blue and green times 16 as a pair of 16-bit values, red times 16
    // beside a zero, and each entry's squared length times 256 plus its
    // palette index.
    std::vector<int32_t> scaledBlueGreen;
    std::vector<int32_t> scaledRedZero;
    std::vector<int32_t> lengthEntry;
};

// palette laid out for NearestEntry, which needs at least one entry, each
// channel 0 to 255.
PaletteSearch IndexPalette(const std::vector<PaletteColour>& palette);

// The entry nearest c in RGB distance; of equally near ones the lowest index,
// so that the answer depends on the palette alone. hint, an entry that is
// likely near (a neighbour's, or the last pass's), only bounds the search
// from the start: every entry that could be as near is still looked at. c's
// channels lie within -1023 to 1023, far more than dithering strays. The
// search keeps the clearances it works out.
size_t NearestEntry(PaletteSearch* search, const PaletteColour& c, size_t hint);

// The same answer by the sorted search an entry at a time, and, where the
// processor has SSE2, four at a time.
size_t NearestEntryScalar(PaletteSearch* search, const PaletteColour& c, size_t hint);
#if TILEMINT_HAS_SSE2
size_t NearestEntrySse2(PaletteSearch* search, const PaletteColour& c, size_t hint);
#endif
#if TILEMINT_HAS_AVX2
// Where the processor has AVX2 (RunsAvx2), every entry is looked at, eight
// at a time with no branch: a mispredicted branch costs more than the
// entries the sorted search passes over. NearestEntry takes it there.
size_t NearestEntryAvx2(const PaletteSearch& search, const PaletteColour& c);
#endif

// Nearest entries with Floyd-Steinberg error diffusion (7/16 right, 3/16
// below left, 5/16 below, 1/16 below right) among opaque pixels, left to
// right, top to bottom: after the light blur of viewing it brings the images
// closer to the 32-bit one at both depths (0.6 dB at 8 bits, 0.7 at 4 on the
// samples). Returns one palette index per pixel, top row first.
std::vector<uint8_t> MatchPixels(const PixelImage& image, const std::vector<PaletteColour>& palette);
