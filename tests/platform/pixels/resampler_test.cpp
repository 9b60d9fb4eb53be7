#include "platform/pixels/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "platform/pixels/convolution.h"
#include "tests/support/pixel_images.h"

namespace {

constexpr Bgra kRed = {0, 0, 255, 255};
constexpr Bgra kBlue = {255, 0, 0, 255};
constexpr Bgra kGreen = {0, 255, 0, 255};
constexpr Bgra kWhite = {255, 255, 255, 255};
constexpr Bgra kSentinel = {1, 2, 3, 4};  // what the canvas held before drawing

PixelImage Filled(int32_t width, int32_t height, Bgra colour) {
    return MakeImage(width, height, [colour](int32_t, int32_t) { return colour; });
}

bool Inside(const Rect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A pattern with no symmetry: every pixel's channels name its x and y.
Bgra Coordinates(int32_t x, int32_t y) {
    return {static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), static_cast<uint8_t>(x * 7 + y), 255};
}

// Opaque pixels of random colours.
PixelImage Noise(int32_t width, int32_t height, std::mt19937* random) {
    std::uniform_int_distribution<int> byte(0, 255);
    return MakeImage(width, height, [&](int32_t, int32_t) {
        return Bgra{static_cast<uint8_t>(byte(*random)), static_cast<uint8_t>(byte(*random)),
                    static_cast<uint8_t>(byte(*random)), 255};
    });
}

TEST(ResampleBicubic, EqualSizes_CopiesTheSourceRectangle) {
    const PixelImage picture = MakeImage(9, 7, Coordinates);
    struct Case {
        const char* label;
        Rect source;
        Rect drawn;
    };
    const Case kCases[] = {
        {"whole picture", {0, 0, 9, 7}, {0, 0, 9, 7}},
        {"inner part, shifted", {2, 1, 7, 6}, {3, 0, 8, 5}},
        {"reaching past the picture's edges", {-3, 2, 6, 9}, {0, 0, 9, 7}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        PixelImage canvas = Filled(9, 7, kSentinel);
        ResampleBicubic(picture, c.source, 1, &canvas, c.drawn);
        for (int32_t y = 0; y < 7; ++y) {
            for (int32_t x = 0; x < 9; ++x) {
                // Beyond the picture, its nearest edge pixel.
                const int32_t pictureX = std::clamp(x - c.drawn.left + c.source.left, 0, 8);
                const int32_t pictureY = std::clamp(y - c.drawn.top + c.source.top, 0, 6);
                const Bgra expected = Inside(c.drawn, x, y) ? PixelOf(picture, pictureX, pictureY) : kSentinel;
                ASSERT_EQ(PixelOf(canvas, x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(ResampleBicubic, ConstantColour_StaysExactInsideAndLeavesTheRestAlone) {
    const Bgra colour = {10, 200, 90, 255};
    struct Case {
        const char* label;
        int32_t pictureWidth, pictureHeight;
        Rect source;
        Rect drawn;
    };
    const Case kCases[] = {
        {"up, 5x3 to 31x29", 5, 3, {0, 0, 5, 3}, {2, 3, 33, 32}},
        {"down, 301x199 to 7x9", 301, 199, {0, 0, 301, 199}, {10, 11, 17, 20}},
        {"down, crop of a wide picture", 301, 199, {51, 0, 250, 199}, {0, 0, 40, 40}},
        {"reaching past the canvas", 20, 20, {0, 0, 20, 20}, {-5, -3, 30, 28}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const PixelImage picture = Filled(c.pictureWidth, c.pictureHeight, colour);
        PixelImage canvas = Filled(40, 40, kSentinel);
        ResampleBicubic(picture, c.source, 1, &canvas, c.drawn);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                ASSERT_EQ(PixelOf(canvas, x, y), Inside(c.drawn, x, y) ? colour : kSentinel) << x << "," << y;
    }
}

TEST(ResampleBicubic, NothingToDraw_LeavesTheCanvasAlone) {
    const PixelImage picture = Filled(8, 8, kRed);
    struct Case {
        const char* label;
        PixelImage picture;
        Rect source;
        Rect drawn;
    };
    const Case kCases[] = {
        {"empty drawn rectangle", picture, {0, 0, 8, 8}, {0, 8, 16, 8}},
        {"empty source rectangle", picture, {0, 0, 0, 0}, {0, 0, 16, 16}},
        {"no picture", PixelImage{}, {0, 0, 8, 8}, {0, 0, 16, 16}},
        {"drawn rectangle off the canvas", picture, {0, 0, 8, 8}, {16, 0, 30, 16}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        PixelImage canvas = Filled(16, 16, kSentinel);
        const std::vector<uint8_t> before = canvas.bgra;
        ResampleBicubic(c.picture, c.source, 1, &canvas, c.drawn);
        EXPECT_EQ(canvas.bgra, before);
    }
}

// Quadrants of odd sizes: red, blue / green, white. A flip, a transpose or
// swapped channels puts a wrong colour in some corner.
Bgra Quadrant(int32_t x, int32_t y) {
    if (y < 10) return x < 12 ? kRed : kBlue;
    return x < 12 ? kGreen : kWhite;
}

TEST(ResampleBicubic, AsymmetricPicture_KeepsItsOrientation) {
    const PixelImage picture = MakeImage(25, 21, Quadrant);
    const Rect kDrawnRects[] = {{0, 0, 11, 9}, {0, 0, 53, 47}};
    for (const Rect& drawn : kDrawnRects) {
        SCOPED_TRACE(drawn.right);
        PixelImage canvas = Filled(drawn.right, drawn.bottom, kSentinel);
        ResampleBicubic(picture, {0, 0, 25, 21}, 1, &canvas, drawn);
        EXPECT_EQ(PixelOf(canvas, 0, 0), kRed);
        EXPECT_EQ(PixelOf(canvas, drawn.right - 1, 0), kBlue);
        EXPECT_EQ(PixelOf(canvas, 0, drawn.bottom - 1), kGreen);
        EXPECT_EQ(PixelOf(canvas, drawn.right - 1, drawn.bottom - 1), kWhite);
    }
}

TEST(ResampleBicubic, FineCheckerboardShrunk_AveragesToMidGrey) {
    const PixelImage picture = MakeImage(96, 96, [](int32_t x, int32_t y) {
        return (x + y) % 2 ? kWhite : Bgra{0, 0, 0, 255};
    });
    PixelImage canvas = Filled(12, 12, kSentinel);
    ResampleBicubic(picture, {0, 0, 96, 96}, 1, &canvas, {0, 0, 12, 12});
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) ASSERT_LE(ChannelDistance(PixelOf(canvas, x, y), {128, 128, 128, 255}), 3);
}

TEST(ResampleBicubic, ShrunkDecode_MapsFullSizeCoordinates) {
    // The picture holds a half-size decode of a 50x42 photo, red left of
    // full-size x = 26 and blue right of it: each full-size strip, kept well
    // clear of the edge, must come out in its own colour alone.
    const PixelImage halfSize = MakeImage(25, 21, [](int32_t x, int32_t) { return x < 13 ? kRed : kBlue; });
    struct Case {
        Rect source;
        Bgra colour;
    };
    const Case kCases[] = {{{0, 0, 16, 42}, kRed}, {{34, 0, 50, 42}, kBlue}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.source.left);
        PixelImage canvas = Filled(8, 8, kSentinel);
        ResampleBicubic(halfSize, c.source, 2, &canvas, {0, 0, 8, 8});
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(PixelOf(canvas, x, y), c.colour) << x << "," << y;
    }
}

// Each path of the convolution that this processor runs draws the scalar
// path's bytes, shrinking by the steps the icon's sides take, enlarging, from
// a shrunk decode and onto a canvas the drawn rectangle overhangs.
TEST(ResampleBicubic, EveryConvolutionPath_DrawsTheScalarPathsBytes) {
    std::mt19937 random(97);
    const PixelImage picture = Noise(481, 359, &random);
    struct Case {
        const char* label;
        Rect source;
        int32_t shrink;
        int32_t side;
        Rect drawn;
    };
    const Case kCases[] = {
        {"480 to 256", {0, 0, 480, 359}, 1, 256, {0, 0, 256, 192}},
        {"to 16", {60, 0, 419, 359}, 1, 16, {0, 0, 16, 16}},
        {"enlarged", {100, 100, 150, 140}, 1, 64, {0, 4, 64, 56}},
        {"from a half-size decode", {0, 0, 962, 718}, 2, 48, {0, 6, 48, 42}},
        {"overhanging the canvas", {0, 0, 481, 359}, 1, 32, {-5, -3, 37, 29}},
    };
    const ConvolutionPath& scalar = ConvolutionPaths()[0];
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        PixelImage expected = Filled(c.side, c.side, kSentinel);
        ResampleBicubicBy(scalar, picture, c.source, c.shrink, &expected, c.drawn);
        for (const ConvolutionPath& path : ConvolutionPaths()) {
            if (!path.runs()) continue;
            PixelImage canvas = Filled(c.side, c.side, kSentinel);
            ResampleBicubicBy(path, picture, c.source, c.shrink, &canvas, c.drawn);
            EXPECT_EQ(canvas.bgra, expected.bgra) << path.name;
        }
    }
}

// A thread keeps the taps of the sizes it drew: drawings in turn that
// differ in one thing each (the picture's width, the source's place, the
// drawn size, the decode's scale), and a square whose two axes ask the same,
// draw what each draws on a thread of its own.
TEST(ResampleBicubic, SizesDrawnInTurn_DrawWhatEachDrawsAlone) {
    std::mt19937 random(31);
    const PixelImage narrow = Noise(100, 80, &random), wide = Noise(120, 80, &random), square = Noise(80, 80, &random);
    struct Case {
        const PixelImage* picture;
        Rect source;
        int32_t shrink;
        int32_t side;
    };
    const Case kCases[] = {
        {&narrow, {0, 0, 100, 80}, 1, 32}, {&wide, {0, 0, 100, 80}, 1, 32},   {&wide, {20, 0, 100, 80}, 1, 32},
        {&wide, {20, 0, 120, 80}, 1, 32},  {&wide, {20, 0, 120, 80}, 1, 24},  {&wide, {40, 0, 240, 160}, 2, 24},
        {&narrow, {0, 0, 80, 80}, 1, 80},  {&square, {0, 0, 80, 80}, 1, 24},
    };
    auto draw = [](const Case& c) {
        PixelImage canvas = Filled(c.side, c.side, kSentinel);
        ResampleBicubic(*c.picture, c.source, c.shrink, &canvas, {0, 0, c.side, c.side});
        return canvas.bgra;
    };
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < std::size(kCases); ++k) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", case " << k);
            std::vector<uint8_t> alone;
            std::thread([&] { alone = draw(kCases[k]); }).join();
            EXPECT_EQ(draw(kCases[k]), alone);
        }
    }
}

}  // namespace
