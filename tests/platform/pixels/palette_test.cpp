#include "platform/pixels/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/geometry.h"
#include "tests/support/pixel_images.h"

namespace {

// The reduced picture as the DIB lays it out.
struct Reduced {
    std::vector<uint8_t> colours = std::vector<uint8_t>(1024, 0xEE);
    std::vector<uint8_t> bits;
};

Reduced Reduce(const PixelImage& image, int bitsPerPixel) {
    Reduced r;
    r.bits.assign(DibRowBytes(image.width, bitsPerPixel) * static_cast<size_t>(image.height), 0xEE);
    PaletteStatistics statistics;
    GatherPaletteStatistics(image, &statistics);
    ReduceToPalette(image, &statistics, bitsPerPixel, r.colours.data(), r.bits.data());
    return r;
}

// Index of pixel (x, y), top row 0, read as the DIB stores it: bottom row
// first, the left pixel of a byte in the high nibble at 4 bits per pixel.
int IndexAt(const Reduced& r, const PixelImage& image, int bitsPerPixel, int32_t x, int32_t y) {
    const uint8_t* row = &r.bits[static_cast<size_t>(image.height - 1 - y) * DibRowBytes(image.width, bitsPerPixel)];
    if (bitsPerPixel == 8) return row[x];
    return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
}

Bgra EntryColour(const Reduced& r, int index) {
    return {r.colours[static_cast<size_t>(index) * 4], r.colours[static_cast<size_t>(index) * 4 + 1],
            r.colours[static_cast<size_t>(index) * 4 + 2], 255};
}

// count colours that differ from their neighbours by one step in one
// channel, so that no coarse histogram tells them apart.
Bgra NearbyColour(int i) {
    return {static_cast<uint8_t>(100 + i % 7), static_cast<uint8_t>(50 + (i / 7) % 7), static_cast<uint8_t>(200 + i / 49),
            255};
}

TEST(ReduceToPalette, FewColours_RoundTripExactly) {
    struct Case {
        int bitsPerPixel;
        int colourCount;
    };
    const Case kCases[] = {{4, 16}, {4, 3}, {8, 256}, {8, 40}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bitsPerPixel << " bpp, " << c.colourCount << " colours");
        // 17 x 19: odd sizes, and more pixels than colours so that each recurs.
        const PixelImage image =
            MakeImage(17, 19, [&c](int32_t x, int32_t y) { return NearbyColour((x * 19 + y * 5) % c.colourCount); });
        const Reduced r = Reduce(image, c.bitsPerPixel);
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
                ASSERT_EQ(EntryColour(r, IndexAt(r, image, c.bitsPerPixel, x, y)), PixelOf(image, x, y)) << x << "," << y;
    }
}

TEST(ReduceToPalette, OddWidth_LaysOutRowsBottomUpPaddedAndEveryEntryWritten) {
    const Bgra kColours[] = {{0, 0, 10, 255}, {0, 0, 20, 255}, {0, 0, 30, 255}};
    // Top row 0 1 2, bottom row 2 0 1.
    const PixelImage image = MakeImage(3, 2, [&kColours](int32_t x, int32_t y) { return kColours[(x + 2 * y) % 3]; });
    for (const int bitsPerPixel : {8, 4}) {
        SCOPED_TRACE(bitsPerPixel);
        const Reduced r = Reduce(image, bitsPerPixel);
        ASSERT_EQ(r.bits.size(), 8u);  // two rows of 4 bytes, either depth
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(EntryColour(r, IndexAt(r, image, bitsPerPixel, x, y)), PixelOf(image, x, y)) << x << "," << y;
        // Padding: 1 byte per row at 8 bpp, 2 at 4 bpp, and the unused low nibble.
        for (size_t row = 0; row < 2; ++row) {
            const uint8_t* b = &r.bits[row * 4];
            if (bitsPerPixel == 8) {
                EXPECT_EQ(b[3], 0);
            } else {
                EXPECT_EQ(b[1] & 0x0F, 0);
                EXPECT_EQ(b[2], 0);
                EXPECT_EQ(b[3], 0);
            }
        }
        // All 2^b entries are written: three colours, the rest zero; nothing beyond.
        const size_t entries = size_t{1} << bitsPerPixel;
        for (size_t k = 0; k < 1024; ++k) {
            if (k >= entries * 4) {
                ASSERT_EQ(r.colours[k], 0xEE) << k;
            } else if (k >= 12 || k % 4 == 3) {
                ASSERT_EQ(r.colours[k], 0) << k;
            }
        }
    }
}

TEST(ReduceToPalette, TransparentPixels_TakeNoEntry) {
    // Sixteen opaque colours inside a transparent magenta frame: exact only if
    // the frame leaves all sixteen entries to the opaque pixels.
    const PixelImage image = MakeImage(9, 9, [](int32_t x, int32_t y) {
        if (x == 0 || y == 0 || x == 8 || y == 8) return Bgra{255, 0, 255, 0};
        return NearbyColour((x + y * 7) % 16);
    });
    const Reduced r = Reduce(image, 4);
    for (int32_t y = 1; y < 8; ++y)
        for (int32_t x = 1; x < 8; ++x)
            ASSERT_EQ(EntryColour(r, IndexAt(r, image, 4, x, y)), PixelOf(image, x, y)) << x << "," << y;
}

double Psnr(const PixelImage& image, const Reduced& r, int bitsPerPixel) {
    double squares = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const Bgra want = PixelOf(image, x, y), got = EntryColour(r, IndexAt(r, image, bitsPerPixel, x, y));
            for (size_t c = 0; c < 3; ++c) squares += (want[c] - got[c]) * (want[c] - got[c]);
        }
    }
    return 10 * std::log10(255.0 * 255.0 / (squares / (image.width * image.height * 3.0)));
}

TEST(ReduceToPalette, SmoothGradient_StaysClose) {
    // 4096 distinct colours, far more than either palette holds.
    const PixelImage image = MakeImage(64, 64, [](int32_t x, int32_t y) {
        return Bgra{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), static_cast<uint8_t>(255 - (x + y) * 2), 255};
    });
    struct Case {
        int bitsPerPixel;
        double minimumPsnr;
    };
    // Measured without blur, so the dither's noise counts against it; a
    // guard against a palette that misses part of the gradient.
    const Case kCases[] = {{8, 33.0}, {4, 21.0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bitsPerPixel);
        EXPECT_GE(Psnr(image, Reduce(image, c.bitsPerPixel), c.bitsPerPixel), c.minimumPsnr);
    }
}

// The 8- and 4-bit images of a square share one gathering of statistics,
// the 8-bit one first, as the backend does, or the other way round: each is
// what fresh statistics give, whether the picture needs Wu's moments or
// keeps its few colours.
TEST(ReduceToPalette, SharedStatistics_SameBytesAsFreshOnes) {
    const PixelImage many = MakeImage(48, 40, [](int32_t x, int32_t y) {
        return Bgra{static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 6), static_cast<uint8_t>(x * y % 251), 255};
    });
    const PixelImage few = MakeImage(17, 19, [](int32_t x, int32_t y) { return NearbyColour((x + y * 3) % 100); });
    const std::vector<int> kOrders[] = {{8, 4}, {4, 8}};
    for (const PixelImage* image : {&many, &few}) {
        for (const std::vector<int>& order : kOrders) {
            PaletteStatistics shared;
            GatherPaletteStatistics(*image, &shared);
            for (const int bitsPerPixel : order) {
                SCOPED_TRACE(bitsPerPixel);
                Reduced r;
                r.bits.assign(DibRowBytes(image->width, bitsPerPixel) * static_cast<size_t>(image->height), 0xEE);
                ReduceToPalette(*image, &shared, bitsPerPixel, r.colours.data(), r.bits.data());
                const Reduced fresh = Reduce(*image, bitsPerPixel);
                EXPECT_EQ(r.colours, fresh.colours);
                EXPECT_EQ(r.bits, fresh.bits);
            }
        }
    }
}

TEST(ReduceToPalette, OtherDepthsOrNoPicture_WriteNothing) {
    const PixelImage picture = MakeImage(4, 4, [](int32_t, int32_t) { return Bgra{1, 2, 3, 255}; });
    struct Case {
        const char* label;
        PixelImage image;
        int bitsPerPixel;
    };
    const Case kCases[] = {{"32 bpp", picture, 32}, {"1 bpp", picture, 1}, {"empty picture", PixelImage{}, 8}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> colours(1024, 0xEE), bits(64, 0xEE);
        PaletteStatistics statistics;
        GatherPaletteStatistics(c.image, &statistics);
        ReduceToPalette(c.image, &statistics, c.bitsPerPixel, colours.data(), bits.data());
        EXPECT_EQ(colours, std::vector<uint8_t>(1024, 0xEE));
        EXPECT_EQ(bits, std::vector<uint8_t>(64, 0xEE));
    }
}

}  // namespace
