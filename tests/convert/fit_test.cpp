#include "convert/fit.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

auto AsTuple(const Rect& r) {
    return std::make_tuple(r.left, r.top, r.right, r.bottom);
}

struct FitCase {
    int32_t width, height, side;
    int crop;
    Rect drawn, source;
};

const FitCase kFitCases[] = {
    // 640 x 480: the table of every side in both modes.
    {640, 480, 256, 1, {0, 0, 256, 256}, {80, 0, 560, 480}},
    {640, 480, 64, 1, {0, 0, 64, 64}, {80, 0, 560, 480}},
    {640, 480, 48, 1, {0, 0, 48, 48}, {80, 0, 560, 480}},
    {640, 480, 32, 1, {0, 0, 32, 32}, {80, 0, 560, 480}},
    {640, 480, 24, 1, {0, 0, 24, 24}, {80, 0, 560, 480}},
    {640, 480, 16, 1, {0, 0, 16, 16}, {80, 0, 560, 480}},
    {640, 480, 256, 0, {0, 32, 256, 224}, {0, 0, 640, 480}},
    {640, 480, 64, 0, {0, 8, 64, 56}, {0, 0, 640, 480}},
    {640, 480, 48, 0, {0, 6, 48, 42}, {0, 0, 640, 480}},
    {640, 480, 32, 0, {0, 4, 32, 28}, {0, 0, 640, 480}},
    {640, 480, 24, 0, {0, 3, 24, 21}, {0, 0, 640, 480}},
    {640, 480, 16, 0, {0, 2, 16, 14}, {0, 0, 640, 480}},
    // A tall picture.
    {480, 640, 48, 1, {0, 0, 48, 48}, {0, 80, 480, 560}},
    {480, 640, 48, 0, {6, 0, 42, 48}, {0, 0, 480, 640}},
    // Odd cuts and margins: the extra column/row goes right/bottom, sizes round down.
    {641, 480, 48, 1, {0, 0, 48, 48}, {80, 0, 560, 480}},
    {641, 480, 48, 0, {0, 6, 48, 41}, {0, 0, 641, 480}},
    // Square.
    {300, 300, 24, 1, {0, 0, 24, 24}, {0, 0, 300, 300}},
    {300, 300, 24, 0, {0, 0, 24, 24}, {0, 0, 300, 300}},
    // Smaller than the side: scaled up like any other.
    {20, 10, 256, 1, {0, 0, 256, 256}, {5, 0, 15, 10}},
    {20, 10, 256, 0, {0, 64, 256, 192}, {0, 0, 20, 10}},
    // Very wide: two rows at 256, nothing at the small sides.
    {999, 10, 256, 0, {0, 127, 256, 129}, {0, 0, 999, 10}},
    {999, 10, 16, 0, {0, 8, 16, 8}, {0, 0, 999, 10}},
    {999, 10, 256, 1, {0, 0, 256, 256}, {494, 0, 504, 10}},
    {999, 10, 16, 1, {0, 0, 16, 16}, {494, 0, 504, 10}},
    // No picture: Crop draws an empty source, Shrink has nothing to scale.
    {0, 0, 32, 1, {0, 0, 32, 32}, {0, 0, 0, 0}},
    {0, 0, 32, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // Wider than w * s fits in 32 bits.
    {20000000, 10, 256, 0, {0, 128, 256, 128}, {0, 0, 20000000, 10}},
};

TEST(FitPictureToSide, GivesTheDrawnAndSourceRectangles) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " side " << c.side << " crop " << c.crop);
        const PictureFit fit = FitPictureToSide(c.width, c.height, c.side, c.crop);
        EXPECT_EQ(AsTuple(fit.drawn), AsTuple(c.drawn));
        EXPECT_EQ(AsTuple(fit.source), AsTuple(c.source));
    }
}

}  // namespace
