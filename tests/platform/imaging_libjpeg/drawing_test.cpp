// The portable backend's drawing of one file's six sides: the 256 image is
// one resampling of the picture, the smaller sides are drawn from it and stay
// close to their own direct resampling, and a later picture is never drawn
// from an earlier one's reduction.
#include <gtest/gtest.h>

#include <cmath>

#include "convert/fit.h"
#include "convert/icon_slots.h"
#include "platform/imaging.h"
#include "platform/pixels/resampler.h"
#include "tests/support/pixel_images.h"
#include "tests/support/test_files.h"

namespace {

PixelImage Drawn(const Picture& picture, int32_t side, const Rect& source, const Rect& drawn) {
    Canvas canvas = MakeCanvas(side);
    DrawPicture(canvas, picture, source, drawn);
    PixelImage image = CanvasPixels(canvas, side);
    ReleaseCanvas(&canvas);
    return image;
}

double PsnrInside(const PixelImage& a, const PixelImage& b, const Rect& rect) {
    double squares = 0;
    size_t count = 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x) {
            for (int c = 0; c < 4; ++c) {
                const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4 + c;
                const double d = static_cast<double>(a.bgra[at]) - static_cast<double>(b.bgra[at]);
                squares += d * d;
                ++count;
            }
        }
    }
    return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * static_cast<double>(count) / squares);
}

TEST(PortableDrawing, SmallerSidesFromTheReduction_CloseToDirect_256ImageExact) {
    // 900 x 600: decoded at full size, so that drawing it unscaled onto a
    // canvas of 900 gives the decoded pixels to resample directly.
    Picture picture = DecodePicture(SamplePath("Storm.jpg").c_str(), DecodeOptions{});
    int32_t width = 0, height = 0;
    MeasurePicture(picture, &width, &height);
    ASSERT_EQ(width, 900);
    PixelImage decoded = Drawn(picture, width, {0, 0, width, height}, {0, 0, width, height});
    decoded.height = height;  // the canvas's rows below the picture are not the picture's
    decoded.bgra.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (const int crop : {1, 0}) {
        for (const int32_t side : kIconSizes) {
            SCOPED_TRACE(testing::Message() << (crop ? "crop " : "shrink ") << side);
            const PictureFit fit = FitPictureToSide(width, height, side, crop);
            const PixelImage drawn = Drawn(picture, side, fit.source, fit.drawn);
            PixelImage direct;
            direct.width = direct.height = side;
            direct.bgra.assign(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 0);
            ResampleBicubic(decoded, fit.source, 1, &direct, fit.drawn);
            if (side == 256) {
                EXPECT_TRUE(drawn.bgra == direct.bgra);
            } else {
                EXPECT_GE(PsnrInside(drawn, direct, fit.drawn), 50.0);
            }
        }
    }
    ReleasePicture(&picture);
}

// Two pictures of the same size, one after the other on one thread: the
// second one's small side is its own, whatever the first left behind.
TEST(PortableDrawing, NextPictureIsDrawnFromItsOwnReduction) {
    const PictureFit fit = FitPictureToSide(900, 600, 32, 1);
    std::vector<PixelImage> alone;
    for (const char* sample : {"Storm.jpg", "Garden.JPG"}) {
        Picture picture = DecodePicture(SamplePath(sample).c_str(), DecodeOptions{});
        alone.push_back(Drawn(picture, 32, fit.source, fit.drawn));
        ReleasePicture(&picture);
    }
    Picture first = DecodePicture(SamplePath("Storm.jpg").c_str(), DecodeOptions{});
    Drawn(first, 32, fit.source, fit.drawn);
    ReleasePicture(&first);
    Picture second = DecodePicture(SamplePath("Garden.JPG").c_str(), DecodeOptions{});
    EXPECT_TRUE(Drawn(second, 32, fit.source, fit.drawn).bgra == alone[1].bgra);
    EXPECT_FALSE(alone[0].bgra == alone[1].bgra);
    ReleasePicture(&second);
}

}  // namespace
