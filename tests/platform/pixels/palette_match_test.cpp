#include "platform/pixels/palette_match.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/pixel_images.h"

namespace {

TEST(NearestEntry, NearestInRgbLowestIndexOfEquals_WhateverTheHint) {
    // Entries 1 and 3 are the same colour, 0 and 2 equally far from grey 100.
    const std::vector<PaletteColour> palette = {{90, 100, 100}, {0, 0, 0}, {110, 100, 100}, {0, 0, 0}, {255, 255, 255}};
    PaletteSearch search = IndexPalette(palette);
    struct Case {
        const char* label;
        PaletteColour colour;
        size_t nearest;
    };
    const Case kCases[] = {
        {"black: the lower of two equal entries", {0, 0, 0}, 1},
        {"grey between two: the lower index", {100, 100, 100}, 0},
        {"near white", {250, 240, 255}, 4},
        {"out of range, as a dithered value may be", {300, 300, 300}, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        for (size_t hint = 0; hint < palette.size(); ++hint) EXPECT_EQ(NearestEntry(&search, c.colour, hint), c.nearest);
    }
}

// Palettes of every size the search sees, some with repeated entries and
// colours bunched into a corner, against colours in and out of range: the
// four-at-a-time search and the eight-at-a-time look at every entry give the
// scalar one's answer, and that is the entry a look at every entry finds.
TEST(NearestEntry, VectorSearchMatchesTheScalarOneAndEveryEntry) {
    std::mt19937 random(2468);
    for (const size_t entries : {size_t{1}, size_t{2}, size_t{5}, size_t{16}, size_t{17}, size_t{255}, size_t{256}}) {
        for (const int spread : {8, 256}) {
            SCOPED_TRACE(testing::Message() << entries << " entries, channels below " << spread);
            std::uniform_int_distribution<int> channel(0, spread - 1);
            std::vector<PaletteColour> palette(entries);
            for (PaletteColour& c : palette) c = {channel(random), channel(random), channel(random)};
            PaletteSearch search = IndexPalette(palette);
            std::uniform_int_distribution<int> asked(-40, 295);
            std::uniform_int_distribution<size_t> hint(0, entries - 1);
            for (int n = 0; n < 2000; ++n) {
                const PaletteColour c = {asked(random), asked(random), asked(random)};
                size_t nearest = 0;
                for (size_t k = 1; k < entries; ++k)
                    if (ColourDistanceSquared(palette[k], c) < ColourDistanceSquared(palette[nearest], c)) nearest = k;
                const size_t from = hint(random);
                ASSERT_EQ(NearestEntryScalar(&search, c, from), nearest);
#if TILEMINT_HAS_SSE2
                ASSERT_EQ(NearestEntrySse2(&search, c, from), nearest);
#endif
#if TILEMINT_HAS_AVX2
                if (RunsAvx2()) {
                    ASSERT_EQ(NearestEntryAvx2(search, c), nearest);
                }
#endif
            }
        }
    }
}

TEST(MatchPixels, TransparentPixelsTakeTheEntryNearestBlack) {
    const std::vector<PaletteColour> palette = {{200, 200, 200}, {10, 20, 30}, {0, 0, 255}};
    // A transparent frame of white around opaque red: its own colour does not count.
    const PixelImage image = MakeImage(3, 3, [](int32_t x, int32_t y) {
        return x == 1 && y == 1 ? Bgra{0, 0, 255, 255} : Bgra{255, 255, 255, 0};
    });
    const std::vector<uint8_t> indices = MatchPixels(image, palette);
    EXPECT_EQ(indices, (std::vector<uint8_t>{1, 1, 1, 1, 2, 1, 1, 1, 1}));
}

}  // namespace
