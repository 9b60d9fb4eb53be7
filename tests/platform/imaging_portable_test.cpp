// The portable imaging backend: decoding JPEG files made here with
// libjpeg-turbo's own compressor, and the bitmap and pixel operations of the
// seam as the encoder uses them.
#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/imaging.h"
#include "tests/support/pixel_images.h"
#include "tests/support/test_files.h"

namespace {

constexpr Bgra kRed = {0, 0, 255, 255};
constexpr Bgra kBlue = {255, 0, 0, 255};
constexpr Bgra kGrey = {128, 128, 128, 255};

enum class JpegKind { kBaseline, kProgressive, kGrayscale, kCmyk };

struct JpegRecipe {
    JpegKind kind = JpegKind::kBaseline;
    int32_t width = 33;
    int32_t height = 21;
};

// The fixture's colour left and right of the middle column; grayscale and
// CMYK pictures use grey on the right so that both can carry it.
Bgra LeftColour(JpegKind kind) { return kind == JpegKind::kGrayscale ? Bgra{40, 40, 40, 255} : kRed; }
Bgra RightColour(JpegKind kind) { return kind == JpegKind::kBaseline || kind == JpegKind::kProgressive ? kBlue : kGrey; }

// Source pixels in the compressor's format: BGRX, gray, or CMYK in Adobe's
// inverted form (255 = no ink), which is how libjpeg-turbo writes CMYK.
std::vector<uint8_t> SourcePixels(const JpegRecipe& recipe, int* pixelFormat) {
    const int channels = recipe.kind == JpegKind::kGrayscale ? 1 : 4;
    *pixelFormat = recipe.kind == JpegKind::kGrayscale ? TJPF_GRAY : recipe.kind == JpegKind::kCmyk ? TJPF_CMYK : TJPF_BGRX;
    std::vector<uint8_t> pixels(static_cast<size_t>(recipe.width) * static_cast<size_t>(recipe.height) * channels);
    for (int32_t y = 0; y < recipe.height; ++y) {
        for (int32_t x = 0; x < recipe.width; ++x) {
            const bool left = x < recipe.width / 2;
            const Bgra c = left ? LeftColour(recipe.kind) : RightColour(recipe.kind);
            uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(recipe.width) + static_cast<size_t>(x)) * channels];
            if (recipe.kind == JpegKind::kGrayscale) {
                p[0] = c[0];
            } else if (recipe.kind == JpegKind::kCmyk) {
                // Inverted: red is C M Y K = 255 0 0 255, grey 128 is 255 255 255 128.
                const uint8_t cmyk[4] = {255, left ? uint8_t{0} : uint8_t{255}, left ? uint8_t{0} : uint8_t{255},
                                         left ? uint8_t{255} : uint8_t{128}};
                std::copy(cmyk, cmyk + 4, p);
            } else {
                std::copy(c.begin(), c.end(), p);
            }
        }
    }
    return pixels;
}

std::vector<uint8_t> MakeJpeg(const JpegRecipe& recipe) {
    int pixelFormat = 0;
    const std::vector<uint8_t> pixels = SourcePixels(recipe, &pixelFormat);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int channels = recipe.kind == JpegKind::kGrayscale ? 1 : 4;
    const int flags = recipe.kind == JpegKind::kProgressive ? TJFLAG_PROGRESSIVE : 0;
    const int subsampling = recipe.kind == JpegKind::kGrayscale ? TJSAMP_GRAY : TJSAMP_444;
    std::vector<uint8_t> bytes;
    if (tjCompress2(tj, pixels.data(), recipe.width, recipe.width * channels, recipe.height, pixelFormat, &jpeg, &size,
                    subsampling, 95, flags) == 0)
        bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Index of the first byte of marker (0xFF, code) in a JPEG.
size_t FindMarker(const std::vector<uint8_t>& jpeg, uint8_t code) {
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
    return jpeg.size();
}

// The headers of a real JPEG through its scan header, with the frame claiming
// 30000 x 30000 pixels, and no picture data behind them.
std::vector<uint8_t> HugeHeader() {
    std::vector<uint8_t> jpeg = MakeJpeg({});
    const size_t frame = FindMarker(jpeg, 0xC0);
    const size_t scan = FindMarker(jpeg, 0xDA);
    if (frame + 9 > jpeg.size() || scan + 4 > jpeg.size()) return {};
    const uint8_t side[2] = {30000 >> 8, 30000 & 0xFF};
    std::copy(side, side + 2, jpeg.begin() + static_cast<std::ptrdiff_t>(frame + 5));  // height
    std::copy(side, side + 2, jpeg.begin() + static_cast<std::ptrdiff_t>(frame + 7));  // width
    jpeg.resize(scan + 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3]));
    return jpeg;
}

// Draws the whole picture onto a canvas of its own size and reads it back
// top row first, through the 32-bit fetch the encoder uses.
PixelImage DrawAndFetch(const Picture& picture, int32_t width, int32_t height, int32_t side) {
    Canvas canvas = MakeCanvas(side);
    DrawPicture(canvas, picture, {0, 0, width, height}, {0, 0, side, side});
    RenderedBitmap bitmap = MakeRenderedBitmap(canvas);
    DrawingContexts contexts = OpenDrawingContexts();
    DibInfo info;
    info.width = side;
    info.height = side;
    info.bitCount = 32;
    std::vector<uint8_t> bits(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
    FetchBitmapBits(contexts.screen, bitmap, &info, bits.data());
    CloseDrawingContexts(&contexts);
    ReleaseRenderedBitmap(&bitmap);
    ReleaseCanvas(&canvas);
    // Bottom-up rows back to top-down.
    return MakeImage(side, side, [&bits, side](int32_t x, int32_t y) {
        const uint8_t* p = &bits[(static_cast<size_t>(side - 1 - y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 4];
        return Bgra{p[0], p[1], p[2], p[3]};
    });
}

TEST(DecodePicture, EveryKindOfJpeg_GivesTheSameOpaquePicture) {
    struct Case {
        const char* label;
        JpegRecipe recipe;
    };
    const Case kCases[] = {
        {"baseline", {JpegKind::kBaseline}},
        {"progressive", {JpegKind::kProgressive}},
        {"grayscale", {JpegKind::kGrayscale}},
        {"Adobe CMYK", {JpegKind::kCmyk}},
        // Large enough to be decoded at 1/2 size by DCT scaling.
        {"large baseline", {JpegKind::kBaseline, 1101, 1030}},
    };
    TempFolder folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::string path = Join(folder.path, "fixture.jpg");
        WriteBytes(path, MakeJpeg(c.recipe));
        Picture picture = DecodePicture(path.c_str(), true);
        ASSERT_EQ(picture.failure, DecodeFailure::kNone);
        ASSERT_NE(picture.handle, nullptr);
        int32_t width = 0, height = 0;
        MeasurePicture(picture, &width, &height);
        EXPECT_EQ(width, c.recipe.width);
        EXPECT_EQ(height, c.recipe.height);
        // 32 x 32 of the whole picture: the outer columns keep their colours.
        const PixelImage drawn = DrawAndFetch(picture, width, height, 32);
        for (const int32_t y : {0, 16, 31}) {
            EXPECT_LE(ChannelDistance(PixelOf(drawn, 1, y), LeftColour(c.recipe.kind)), 10) << y;
            EXPECT_LE(ChannelDistance(PixelOf(drawn, 30, y), RightColour(c.recipe.kind)), 10) << y;
        }
        ReleasePicture(&picture);
        EXPECT_EQ(picture.handle, nullptr);
    }
}

TEST(DecodePicture, BadFiles_AreUnreadable) {
    const std::vector<uint8_t> jpeg = MakeJpeg({});
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        bool write;
    };
    const Case kCases[] = {
        {"truncated", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3)),
         true},
        {"text named .jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o', '\n'}, true},
        {"zero bytes", {}, true},
        {"missing", {}, false},
    };
    TempFolder folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::string path = Join(folder.path, std::string(c.label) + ".jpg");
        if (c.write) WriteBytes(path, c.bytes);
        Picture picture = DecodePicture(path.c_str(), true);
        EXPECT_EQ(picture.failure, DecodeFailure::kUnreadable);
        EXPECT_EQ(picture.handle, nullptr);
        int32_t width = 7, height = 9;
        MeasurePicture(picture, &width, &height);
        EXPECT_EQ(width, 7);
        EXPECT_EQ(height, 9);
    }
    EXPECT_EQ(DecodePicture(folder.path.c_str(), true).failure, DecodeFailure::kUnreadable);  // a folder
}

TEST(DecodePicture, HeaderBeyondThePixelLimit_IsTooLargeBeforeAnyPixelData) {
    // No picture data follows the headers: any attempt to decode would fail
    // as truncated, so kTooLarge shows the size was refused first.
    TempFolder folder;
    const std::string path = Join(folder.path, "huge.jpg");
    WriteBytes(path, HugeHeader());
    Picture picture = DecodePicture(path.c_str(), true);
    EXPECT_EQ(picture.failure, DecodeFailure::kTooLarge);
    EXPECT_EQ(picture.handle, nullptr);
}

TEST(PortableImaging, EmptyHandles_DoNothing) {
    Picture picture;
    Canvas canvas;
    RenderedBitmap bitmap;
    DrawPicture(canvas, picture, {0, 0, 4, 4}, {0, 0, 4, 4});
    int32_t width = 5, height = 5;
    DescribeBitmap(bitmap, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    DrawingContexts contexts = OpenDrawingContexts();
    EXPECT_EQ(SelectIntoMemoryContext(contexts, bitmap), nullptr);
    DibInfo info;
    info.bitCount = 8;
    uint8_t bits[4] = {9, 9, 9, 9};
    EXPECT_FALSE(FetchBitmapBits(contexts.memory, bitmap, &info, bits));
    EXPECT_EQ(bits[0], 9);
    CloseDrawingContexts(&contexts);
    EXPECT_EQ(contexts.memory.handle, nullptr);
    ReleaseRenderedBitmap(&bitmap);
    ReleaseCanvas(&canvas);
    ReleasePicture(&picture);
    EXPECT_EQ(MakeCanvas(0).handle, nullptr);
}

TEST(PortableImaging, MemoryContext_ReturnsTheObjectItReplaces) {
    Canvas canvas = MakeCanvas(4);
    RenderedBitmap first = MakeRenderedBitmap(canvas);
    RenderedBitmap second = MakeRenderedBitmap(canvas);
    DrawingContexts contexts = OpenDrawingContexts();
    ASSERT_NE(contexts.screen.handle, nullptr);
    void* stock = SelectIntoMemoryContext(contexts, first);
    EXPECT_NE(stock, nullptr);
    EXPECT_EQ(SelectIntoMemoryContext(contexts, second), first.handle);
    RestoreMemoryContext(contexts, stock);
    EXPECT_EQ(SelectIntoMemoryContext(contexts, first), stock);
    CloseDrawingContexts(&contexts);
    ReleaseRenderedBitmap(&second);
    ReleaseRenderedBitmap(&first);
    ReleaseCanvas(&canvas);
}

}  // namespace
