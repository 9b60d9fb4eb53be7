#include "platform/pixels/palette_match.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/pixel_images.h"

namespace {

TEST(NearestEntry, NearestInRgbLowestIndexOfEquals_WhateverTheHint) {
    // Entries 1 and 3 are the same colour, 0 and 2 equally far from grey 100.
    const std::vector<PaletteColour> palette = {{90, 100, 100}, {0, 0, 0}, {110, 100, 100}, {0, 0, 0}, {255, 255, 255}};
    const PaletteSearch search = IndexPalette(palette);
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
        for (size_t hint = 0; hint < palette.size(); ++hint) EXPECT_EQ(NearestEntry(search, c.colour, hint), c.nearest);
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
