#include "platform/pixels/quantizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/pixel_images.h"

namespace {

std::vector<PaletteColour> PaletteOf(const PixelImage& image, size_t maxColours) {
    PaletteStatistics statistics;
    GatherPaletteStatistics(image, &statistics);
    return ChoosePalette(&statistics, maxColours);
}

TEST(ChoosePalette, FewDistinctColours_AreTheEntriesInAscendingOrder) {
    // Three colours, the transparent pixel's among none of them.
    const PixelImage image = MakeImage(3, 2, [](int32_t x, int32_t y) {
        if (x == 2 && y == 1) return Bgra{9, 9, 9, 0};
        return x == 0 ? Bgra{0, 0, 30, 255} : x == 1 ? Bgra{5, 0, 10, 255} : Bgra{0, 0, 20, 255};
    });
    const std::vector<PaletteColour> expected = {{5, 0, 10}, {0, 0, 20}, {0, 0, 30}};  // by 0xRRGGBB
    EXPECT_EQ(PaletteOf(image, 16), expected);
}

// Of 128 x 128 pixels, more than the moments are gathered from, an even
// sample makes them.
TEST(ChoosePalette, ManyColours_FillEveryEntryWithDistinctOnes) {
    for (const int32_t side : {64, 128}) {
        const int32_t step = 256 / side;
        const PixelImage image = MakeImage(side, side, [step](int32_t x, int32_t y) {
            return Bgra{static_cast<uint8_t>(x * step), static_cast<uint8_t>(y * step),
                        static_cast<uint8_t>(255 - (x + y) * step / 2), 255};
        });
        for (const size_t maxColours : {size_t{16}, size_t{256}}) {
            SCOPED_TRACE(testing::Message() << side << " px, " << maxColours << " entries");
            const std::vector<PaletteColour> palette = PaletteOf(image, maxColours);
            EXPECT_EQ(palette.size(), maxColours);
            for (size_t i = 0; i < palette.size(); ++i)
                for (size_t j = i + 1; j < palette.size(); ++j)
                    EXPECT_FALSE(palette[i] == palette[j]) << i << "," << j;
        }
    }
}

TEST(ChoosePalette, NothingOpaque_OneBlackEntry) {
    const PixelImage image = MakeImage(4, 4, [](int32_t, int32_t) { return Bgra{1, 2, 3, 0}; });
    const std::vector<PaletteColour> expected = {{0, 0, 0}};
    EXPECT_EQ(PaletteOf(image, 256), expected);
}

// Each opaque colour once, in the order first met, with its count: here
// 30,000 colours in 40,000 pixels (the first 10,000 twice, a transparent
// pixel among them), more than the tally's first set holds.
TEST(GatherPaletteStatistics, TallyHoldsEachOpaqueColourOnceInTheOrderFirstMet) {
    constexpr int32_t kSide = 200;
    constexpr uint32_t kColours = 30000, kPixels = kSide * kSide;
    constexpr uint32_t kTwiceBut = 5;  // the colour whose second pixel is transparent
    auto colourOf = [](uint32_t k) { return k * 557u % 0x1000000u; };  // 0xRRGGBB, each k its own
    const PixelImage image = MakeImage(kSide, kSide, [&](int32_t x, int32_t y) {
        const uint32_t i = static_cast<uint32_t>(y * kSide + x);
        const uint32_t c = colourOf(i % kColours);
        return Bgra{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                    static_cast<uint8_t>(i == kColours + kTwiceBut ? 0 : 255)};
    });
    PaletteStatistics statistics;
    GatherPaletteStatistics(image, &statistics);
    ASSERT_EQ(statistics.tally.size(), kColours);
    for (uint32_t k = 0; k < kColours; ++k) {
        const size_t expected = k < kPixels - kColours && k != kTwiceBut ? 2 : 1;
        ASSERT_EQ(statistics.tally[k].colour, colourOf(k)) << k;
        ASSERT_EQ(statistics.tally[k].pixels, expected) << k;
    }
    EXPECT_TRUE(statistics.distinct.empty());
}

// Statistics are kept from one square to the next: gathered again, from a
// picture with nothing opaque or none at all, they hold nothing of the last.
TEST(ChoosePalette, GatheredAgain_KeepNothingOfTheLastPicture) {
    const PixelImage photo = MakeImage(32, 32, [](int32_t x, int32_t y) {
        return Bgra{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), static_cast<uint8_t>(x * y), 255};
    });
    const PixelImage clear = MakeImage(4, 4, [](int32_t, int32_t) { return Bgra{1, 2, 3, 0}; });
    const std::vector<PaletteColour> black = {{0, 0, 0}};
    for (const PixelImage* next : {&clear, static_cast<const PixelImage*>(nullptr)}) {
        SCOPED_TRACE(next == nullptr ? "no picture" : "nothing opaque");
        PaletteStatistics statistics;
        GatherPaletteStatistics(photo, &statistics);
        ASSERT_EQ(ChoosePalette(&statistics, 256).size(), 256u);
        GatherPaletteStatistics(next == nullptr ? PixelImage{} : *next, &statistics);
        EXPECT_EQ(ChoosePalette(&statistics, 256), black);
    }
}

}  // namespace
