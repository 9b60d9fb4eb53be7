// The portable imaging backend: decoding JPEG files made here with
// libjpeg's own compressor, hostile headers, the memory budget a decode
// holds, EXIF orientation, and the bitmap and pixel operations of the seam
// as the encoder uses them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/imaging.h"
#include "platform/memory_budget.h"
#include "platform/imaging_libjpeg/jpeg_decoder.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/pixel_images.h"
#include "tests/support/test_files.h"

namespace {

constexpr Bgra kRed = {0, 0, 255, 255};
constexpr Bgra kGreen = {0, 255, 0, 255};
constexpr Bgra kBlue = {255, 0, 0, 255};
constexpr Bgra kWhite = {255, 255, 255, 255};
constexpr Bgra kGrey = {128, 128, 128, 255};
constexpr Bgra kDarkGrey = {40, 40, 40, 255};

// The fixture's colours left and right of the middle column; grayscale and
// CMYK pictures use grey on the right so that both can carry it.
Bgra LeftColour(JpegKind kind) { return kind == JpegKind::kGrayscale ? kDarkGrey : kRed; }
Bgra RightColour(JpegKind kind) { return kind == JpegKind::kColour ? kBlue : kGrey; }

JpegRecipe TwoColours(JpegRecipe recipe) {
    recipe.colourAt = [recipe](int32_t x, int32_t) {
        return x < recipe.width / 2 ? LeftColour(recipe.kind) : RightColour(recipe.kind);
    };
    return recipe;
}

// Draws the whole picture onto a canvas of its own size and reads it back
// top row first, through the 32-bit fetch the encoder uses.
PixelImage DrawAndFetch(const Picture& picture, int32_t width, int32_t height, int32_t side) {
    Canvas canvas = MakeCanvas(side);
    DrawPicture(canvas, picture, {0, 0, width, height}, {0, 0, side, side});
    PixelImage image = CanvasPixels(canvas, side);
    ReleaseCanvas(&canvas);
    return image;
}

TEST(DecodePicture, EveryKindOfJpeg_GivesTheSameOpaquePicture) {
    struct Case {
        const char* label;
        JpegRecipe recipe;
    };
    JpegRecipe progressive;
    progressive.progressive = true;
    JpegRecipe arithmetic = progressive;
    arithmetic.arithmetic = true;
    JpegRecipe tallLuma;  // a legal sampling that no named subsampling describes
    tallLuma.lumaV = 4;
    JpegRecipe halfChroma;  // 4:2:0, as cameras write
    halfChroma.lumaH = 2;
    halfChroma.lumaV = 2;
    JpegRecipe grayscale;
    grayscale.kind = JpegKind::kGrayscale;
    JpegRecipe cmyk;
    cmyk.kind = JpegKind::kCmyk;
    JpegRecipe large;  // large enough to be decoded at 1/2 size by DCT scaling
    large.width = 1101;
    large.height = 1030;
    JpegRecipe largeProgressive = large;
    largeProgressive.progressive = true;
    JpegRecipe upright;  // an EXIF block that leaves the picture as it is
    upright.orientation = 1;
    const Case kCases[] = {
        {"baseline", {}},
        {"progressive", progressive},
        {"progressive, arithmetic-coded", arithmetic},
        {"luma 1 x 4", tallLuma},
        {"4:2:0", halfChroma},
        {"grayscale", grayscale},
        {"Adobe CMYK", cmyk},
        {"large baseline", large},
        {"large progressive", largeProgressive},
        {"EXIF orientation 1", upright},
    };
    TempFolder folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::string path = Join(folder.path, "fixture.jpg");
        WriteBytes(path, MakeJpeg(TwoColours(c.recipe)));
        Picture picture = DecodePicture(path.c_str(), DecodeOptions{});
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

// A FIFO, which an open would wait on for ever, is the command line's test
// (tests/cli/hostile_portable_test.cpp), in a child that is ended if it hangs.
TEST(DecodePicture, BadFiles_FailWithTheirReason) {
    const std::vector<uint8_t> jpeg = MakeJpeg({});
    const auto writes = [](std::vector<uint8_t> bytes) {
        return [bytes](const std::string& path) { WriteBytes(path, bytes); };
    };
    struct Case {
        const char* label;
        std::function<void(const std::string& path)> make;
        DecodeFailure failure;
    };
    const Case kCases[] = {
        {"truncated", writes({jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3)}),
         DecodeFailure::kUnreadable},
        {"text named .jpg", writes({'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o', '\n'}),
         DecodeFailure::kUnreadable},
        {"zero bytes", writes({}), DecodeFailure::kUnreadable},
        {"missing", [](const std::string&) {}, DecodeFailure::kNoSuchFile},
        {"folder", [](const std::string& path) { MakeFolders(path); }, DecodeFailure::kNotRegularFile},
        {"device", [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
         DecodeFailure::kNotRegularFile},
    };
    TempFolder folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::string path = Join(folder.path, std::string(c.label) + ".jpg");
        c.make(path);
        Picture picture = DecodePicture(path.c_str(), DecodeOptions{});
        EXPECT_EQ(picture.failure, c.failure);
        EXPECT_EQ(picture.handle, nullptr);
        int32_t width = 7, height = 9;
        MeasurePicture(picture, &width, &height);
        EXPECT_EQ(width, 7);
        EXPECT_EQ(height, 9);
    }
}

TEST(DecodePicture, HeadersThatAskTooMuch_AreTooLargeBeforeAnyPixelData) {
    // No picture data follows the headers: any attempt to decode would fail
    // as truncated, so kTooLarge shows the size was refused first.
    JpegRecipe progressive;  // as the 576-byte file that took 1.2 GB
    progressive.progressive = true;
    progressive.arithmetic = true;
    struct Case {
        const char* label;
        JpegRecipe recipe;
        uint16_t width;
        uint16_t height;
        DecodeFailure failure;
    };
    const Case kCases[] = {
        {"beyond the pixel limit", {}, 30000, 30000, DecodeFailure::kTooLarge},
        // Just under the pixel limit: every block's coefficients, 1.2 GB.
        {"progressive, 14142 x 14142", progressive, 14142, 14142, DecodeFailure::kTooLarge},
        // The same size in one scan is decoded at 1/8: it may go on.
        {"baseline, 14142 x 14142", {}, 14142, 14142, DecodeFailure::kUnreadable},
    };
    TempFolder folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::string path = Join(folder.path, "huge.jpg");
        WriteBytes(path, HeadersOnly(WithClaimedSize(MakeJpeg(c.recipe), c.width, c.height)));
        Picture picture = DecodePicture(path.c_str(), DecodeOptions{});
        EXPECT_EQ(picture.failure, c.failure);
        EXPECT_EQ(picture.handle, nullptr);
        EXPECT_EQ(ReservedMemory(), 0u);
    }
}

// What this process has read from files so far: Linux's count of the bytes
// its read calls returned.
uint64_t BytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string field;
    uint64_t value = 0;
    while (io >> field >> value) {
        if (field == "rchar:") return value;
    }
    return 0;
}

std::vector<uint8_t> WithoutEndMarker(std::vector<uint8_t> jpeg) {
    jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

TEST(DecodePicture, FileFarLongerThanItsPicture_IsDecodedFromWhatIsRead) {
    // 16 GiB, sparse: the zeros behind the picture, after its end marker or
    // where it is missing, are not read.
    JpegRecipe progressive;
    progressive.progressive = true;
    const struct {
        const char* label;
        std::vector<uint8_t> jpeg;
        DecodeFailure failure;
    } kCases[] = {
        {"whole", MakeJpeg({}), DecodeFailure::kNone},
        {"one scan, without its end", WithoutEndMarker(MakeJpeg({})), DecodeFailure::kNone},  // every row is there
        // Without an end marker, what follows the last scan may be the next.
        {"progressive, without its end", WithoutEndMarker(MakeJpeg(progressive)), DecodeFailure::kUnreadable},
    };
    TempFolder folder;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::string path = Join(folder.path, "padded.jpg");
        WriteBytes(path, c.jpeg);
        std::filesystem::resize_file(path, uintmax_t{16} << 30);
        const uint64_t readBefore = BytesReadByProcess();
        Picture picture = DecodePicture(path.c_str(), DecodeOptions{});
        EXPECT_LT(BytesReadByProcess() - readBefore, uint64_t{16} << 20);  // a read step or a few, not 16 GiB
        EXPECT_EQ(picture.failure, c.failure);
        EXPECT_EQ(picture.handle != nullptr, c.failure == DecodeFailure::kNone);
        ReleasePicture(&picture);
    }
}

TEST(DecodePicture, PictureHoldsItsPixelsInTheMemoryBudgetUntilReleased) {
    TempFolder folder;
    const std::string path = Join(folder.path, "fixture.jpg");
    WriteBytes(path, MakeJpeg({}));
    Picture picture = DecodePicture(path.c_str(), DecodeOptions{});
    ASSERT_NE(picture.handle, nullptr);
    EXPECT_EQ(ReservedMemory(), 33u * 21u * 4u);
    EXPECT_GT(KeptMemory(), 0u) << "what the decode freed is the thread's now";
    ReleasePicture(&picture);
    EXPECT_EQ(ReservedMemory(), 0u);
    EXPECT_GT(KeptMemory(), 33u * 21u * 4u);
    ReturnKeptMemory();
    EXPECT_EQ(KeptMemory(), 0u);
}

// The stored picture: red, green, blue and white quadrants, 48 x 32.
Bgra StoredQuadrant(int32_t x, int32_t y) {
    const bool right = x >= 24, bottom = y >= 16;
    return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

TEST(DecodePicture, ExifOrientation_StandsThePictureUpright) {
    struct Case {
        int orientation;
        bool upright;
        bool bigEndian;
        Bgra topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case kCases[] = {
        {1, true, false, kRed, kGreen, kBlue, kWhite},
        {2, true, false, kGreen, kRed, kWhite, kBlue},
        {3, true, false, kWhite, kBlue, kGreen, kRed},
        {4, true, true, kBlue, kWhite, kRed, kGreen},
        {5, true, false, kRed, kBlue, kGreen, kWhite},
        {6, true, false, kBlue, kRed, kWhite, kGreen},
        {6, true, true, kBlue, kRed, kWhite, kGreen},
        {7, true, false, kWhite, kGreen, kBlue, kRed},
        {8, true, false, kGreen, kWhite, kRed, kBlue},
        {6, false, false, kRed, kGreen, kBlue, kWhite},  // the tag ignored
        {9, true, false, kRed, kGreen, kBlue, kWhite},   // no such orientation
    };
    TempFolder folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.orientation << (c.upright ? " upright" : " as stored")
                                        << (c.bigEndian ? " big-endian" : ""));
        JpegRecipe recipe;
        recipe.width = 48;
        recipe.height = 32;
        recipe.orientation = c.orientation;
        recipe.bigEndianExif = c.bigEndian;
        recipe.colourAt = StoredQuadrant;
        const std::string path = Join(folder.path, "turned.jpg");
        WriteBytes(path, MakeJpeg(recipe));
        DecodeOptions options;
        options.upright = c.upright;
        Picture picture = DecodePicture(path.c_str(), options);
        ASSERT_NE(picture.handle, nullptr);
        int32_t width = 0, height = 0;
        MeasurePicture(picture, &width, &height);
        const bool swapped = c.upright && c.orientation >= 5 && c.orientation <= 8;
        EXPECT_EQ(width, swapped ? 32 : 48);
        EXPECT_EQ(height, swapped ? 48 : 32);
        const PixelImage drawn = DrawAndFetch(picture, width, height, 32);
        const std::pair<Bgra, Bgra> kCorners[] = {
            {PixelOf(drawn, 4, 4), c.topLeft},
            {PixelOf(drawn, 27, 4), c.topRight},
            {PixelOf(drawn, 4, 27), c.bottomLeft},
            {PixelOf(drawn, 27, 27), c.bottomRight},
        };
        for (const auto& [seen, expected] : kCorners) EXPECT_LE(ChannelDistance(seen, expected), 12);
        ReleasePicture(&picture);
    }
}

TEST(DecodePictureBytes, DecodesAsTheFileDoes) {
    const std::vector<uint8_t> jpeg = MakeJpeg({});
    Picture picture = DecodePictureBytes(jpeg.data(), jpeg.size(), DecodeOptions{});
    ASSERT_NE(picture.handle, nullptr);
    int32_t width = 0, height = 0;
    MeasurePicture(picture, &width, &height);
    EXPECT_EQ(width, 33);
    EXPECT_EQ(height, 21);
    ReleasePicture(&picture);
    EXPECT_EQ(DecodePictureBytes(jpeg.data(), jpeg.size() / 2, DecodeOptions{}).failure, DecodeFailure::kUnreadable);
    EXPECT_EQ(DecodePictureBytes(nullptr, 0, DecodeOptions{}).failure, DecodeFailure::kUnreadable);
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
