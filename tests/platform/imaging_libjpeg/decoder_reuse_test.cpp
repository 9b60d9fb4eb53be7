// The portable decoder keeps one decompressor per thread: a file decoded
// after others, a failed one among them, comes out as on a thread of its own.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/imaging.h"
#include "tests/support/pixel_images.h"
#include "tests/support/test_files.h"

namespace {

// The 16 x 16 square of the whole picture, as the 16 px icon draws it.
std::vector<uint8_t> SmallestSide(const std::string& path) {
    Picture picture = DecodePicture(path.c_str(), DecodeOptions{});
    int32_t width = 0, height = 0;
    MeasurePicture(picture, &width, &height);
    Canvas canvas = MakeCanvas(16);
    DrawPicture(canvas, picture, {0, 0, width, height}, {0, 0, 16, 16});
    const PixelImage drawn = CanvasPixels(canvas, 16);
    ReleaseCanvas(&canvas);
    ReleasePicture(&picture);
    return drawn.bgra;
}

TEST(PortableDecoder, FileAfterOthersAndAFailure_AsOnAFreshThread) {
    TempFolder temp;
    const std::vector<uint8_t> photo = ReadWholeFile(SamplePath("Storm.jpg"));
    const std::string truncated = Join(temp.path, "truncated.jpg");
    WriteText(truncated, std::string(photo.begin(), photo.begin() + 2000));
    std::vector<uint8_t> alone;
    std::thread([&alone] { alone = SmallestSide(SamplePath("Storm.jpg")); }).join();
    ASSERT_FALSE(alone.empty());

    SmallestSide(SamplePath("nature/LadyBird.jpg"));
    Picture failed = DecodePicture(truncated.c_str(), DecodeOptions{});
    EXPECT_EQ(failed.handle, nullptr);
    EXPECT_EQ(SmallestSide(SamplePath("Storm.jpg")), alone);
}

}  // namespace
