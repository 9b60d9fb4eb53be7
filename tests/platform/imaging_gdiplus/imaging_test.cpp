// The imaging seam on GDI+ and GDI under test: decoding and its refusals, the
// transparent canvas, drawing inside the drawn rectangle only, bottom-up
// fetching with the system's palettes, the memory DC's selection, and the
// resampling measured against the portable resampler. Wine's GDI+ draws its
// high-quality bicubic mode as bilinear, so pixels are judged by tolerance.
#include "platform/imaging.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "convert/bytes.h"
#include "convert/fit.h"
#include "convert/icon_encoder.h"
#include "platform/pixels/resampler.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/pixel_images.h"
#include "tests/support/test_files.h"

namespace {

// Writes image as a 24-bit bottom-up BMP file, which GDI+ decodes exactly.
void WriteBmp(const std::string& path, const PixelImage& image) {
    const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) / 4 * 4;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(image.height);
    std::vector<uint8_t> file(54 + pixelBytes);
    file[0] = 'B';
    file[1] = 'M';
    PutU32LE(&file[2], static_cast<uint32_t>(file.size()));
    PutU32LE(&file[10], 54);
    PutU32LE(&file[14], 40);
    PutU32LE(&file[18], static_cast<uint32_t>(image.width));
    PutU32LE(&file[22], static_cast<uint32_t>(image.height));
    PutU16LE(&file[26], 1);
    PutU16LE(&file[28], 24);
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* row = &file[54 + rowBytes * static_cast<uint32_t>(image.height - 1 - y)];
        for (int32_t x = 0; x < image.width; ++x) {
            const Bgra pixel = PixelOf(image, x, y);
            for (int channel = 0; channel < 3; ++channel) row[x * 3 + channel] = pixel[channel];
        }
    }
    WriteText(path, std::string(file.begin(), file.end()));
}

// The canvas of one drawing, fetched at 32 bits per pixel and turned top
// row first.
PixelImage Render(const Picture& picture, int32_t side, const Rect& source, const Rect& drawn) {
    Canvas canvas = MakeCanvas(side);
    DrawPicture(canvas, picture, source, drawn);
    RenderedBitmap bitmap = MakeRenderedBitmap(canvas);
    DrawingContexts contexts = OpenDrawingContexts();
    DibInfo info;
    info.size = 40;
    info.width = side;
    info.height = side;
    info.planes = 1;
    info.bitCount = 32;
    std::vector<uint8_t> bits(static_cast<size_t>(side) * side * 4, 0xAB);
    FetchBitmapBits(contexts.screen, bitmap, &info, bits.data());
    CloseDrawingContexts(&contexts);
    ReleaseRenderedBitmap(&bitmap);
    ReleaseCanvas(&canvas);

    PixelImage image{side, side, std::vector<uint8_t>(bits.size())};
    const size_t rowBytes = static_cast<size_t>(side) * 4;
    for (int32_t y = 0; y < side; ++y) {
        std::copy_n(&bits[rowBytes * static_cast<size_t>(side - 1 - y)], rowBytes, &image.bgra[rowBytes * y]);
    }
    return image;
}

bool Inside(const Rect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// An "F", red on blue, on a grid of 7 x 5 cells: flips, transposes and
// swapped channels show.
bool InF(int32_t cellX, int32_t cellY) {
    return cellX == 1 || (cellY == 0 && cellX <= 5) || (cellY == 2 && cellX <= 3);
}
constexpr Bgra kRed = {0, 0, 255, 255};
constexpr Bgra kBlue = {255, 0, 0, 255};

struct PictureFile {
    TempFolder folder;
    std::string path;
    Picture picture;
    PictureFile(const PixelImage& image) : path(Join(folder.path, "picture.bmp")) {
        WriteBmp(path, image);
        picture = DecodePicture(path.c_str(), DecodeOptions{});
    }
    ~PictureFile() { ReleasePicture(&picture); }
};

TEST(Win32Imaging, RealPhotoDecodesAtItsSize) {
    Picture picture = DecodePicture(SamplePath("nature/LadyBird.jpg").c_str(), DecodeOptions{});
    ASSERT_NE(picture.handle, nullptr);
    EXPECT_EQ(picture.failure, DecodeFailure::kNone);
    int32_t width = -1;
    int32_t height = -1;
    MeasurePicture(picture, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 640);
    ReleasePicture(&picture);
    EXPECT_EQ(picture.handle, nullptr);
    MeasurePicture(picture, &width, &height);
    EXPECT_EQ(width, 1024);
}

// The frame header of a JPEG file and nothing behind it: big enough to be
// refused before GDI+ would allocate its frame.
std::string JpegHeaderOnly(int segmentBefore, int frameMarker, int width, int height) {
    std::string bytes = "\xFF\xD8";
    if (segmentBefore) bytes += std::string("\xFF\xE1\x00\x06", 4) + "Exif" + "\xFF\xFF";  // APP1, fill bytes
    const char frame[] = {'\xFF', static_cast<char>(frameMarker), 0, 11, 8, static_cast<char>(height >> 8),
                          static_cast<char>(height), static_cast<char>(width >> 8), static_cast<char>(width), 1,
                          1, 0x11, 0};
    return bytes + std::string(frame, sizeof frame);
}

TEST(Win32Imaging, RefusesMissingBrokenCutOffAndHugePictures) {
    const std::vector<uint8_t> photoBytes = ReadWholeFile(SamplePath("Storm.jpg"));
    const std::string photo(photoBytes.begin(), photoBytes.end());
    struct Case {
        const char* label;
        std::string bytes;  // empty: no file at all
        DecodeFailure failure;
    };
    const Case cases[] = {
        {"missing", "", DecodeFailure::kNoSuchFile},
        {"text", "not a picture\n", DecodeFailure::kUnreadable},
        {"cut off in its scan data", photo.substr(0, 2000), DecodeFailure::kUnreadable},
        {"baseline 40000 x 40000", JpegHeaderOnly(0, 0xC0, 40000, 40000), DecodeFailure::kTooLarge},
        {"progressive 65535 x 3052 behind APP1", JpegHeaderOnly(1, 0xC2, 65535, 3052), DecodeFailure::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const std::string path = Join(folder.path, "p.jpg");
        if (!c.bytes.empty()) WriteText(path, c.bytes);
        Picture picture = DecodePicture(path.c_str(), DecodeOptions{});
        EXPECT_EQ(picture.handle, nullptr);
        EXPECT_EQ(picture.failure, c.failure);
    }
    TempFolder folder;
    EXPECT_EQ(DecodePicture(folder.path.c_str(), DecodeOptions{}).failure, DecodeFailure::kNotRegularFile);
}

TEST(Win32Imaging, CanvasStartsTransparentAndTheDrawingStaysInItsRectangle) {
    // Cells of 4 x 4 picture pixels, drawn at twice the size.
    PictureFile f(MakeImage(28, 20, [](int32_t x, int32_t y) { return InF(x / 4, y / 4) ? kRed : kBlue; }));
    ASSERT_NE(f.picture.handle, nullptr);
    const Rect source = {0, 0, 28, 20};
    const Rect drawn = {4, 12, 60, 52};
    const PixelImage canvas = Render(f.picture, 64, source, drawn);
    // GDI+ takes pixel centres at whole coordinates by default, so the edge
    // pixels of the drawn rectangle blend with the transparent surroundings.
    const Rect inner = {drawn.left + 3, drawn.top + 3, drawn.right - 3, drawn.bottom - 3};
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const Bgra pixel = PixelOf(canvas, x, y);
            if (!Inside(drawn, x, y)) {
                ASSERT_EQ(pixel, (Bgra{0, 0, 0, 0})) << x << "," << y;
            } else if (Inside(inner, x, y)) {
                ASSERT_EQ(pixel[3], 255) << x << "," << y;
            }
        }
    }
    // The centre of every cell shows the cell's colour.
    for (int32_t cellY = 0; cellY < 5; ++cellY) {
        for (int32_t cellX = 0; cellX < 7; ++cellX) {
            const Bgra pixel = PixelOf(canvas, drawn.left + cellX * 8 + 4, drawn.top + cellY * 8 + 4);
            EXPECT_EQ(pixel[2] > pixel[0], InF(cellX, cellY)) << cellX << "," << cellY;
        }
    }
}

TEST(Win32Imaging, OrientationTagTurnsThePictureUprightUnlessItIsKept) {
    // How each tag's picture is stored: the upright picture's cell (x, y),
    // mirrored first, then transposed, is the stored picture's cell.
    struct Case { uint16_t orientation; bool upright; bool transpose; bool mirrorX; bool mirrorY; };
    const Case cases[] = {
        {1, true, false, false, false}, {2, true, false, true, false}, {3, true, false, true, true},
        {4, true, false, false, true},  {5, true, true, false, false}, {6, true, true, true, false},
        {7, true, true, true, true},    {8, true, true, false, true},  {6, false, false, false, false},
    };
    // The F of 7 x 5 cells of 4 pixels, stored wide, its tag in the file's
    // own EXIF block (of which Wine's GDI+ reports nothing).
    JpegRecipe stored;
    stored.width = 28;
    stored.height = 20;
    stored.colourAt = [](int32_t x, int32_t y) { return InF(x / 4, y / 4) ? kRed : kBlue; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << (c.upright ? "" : ", kept"));
        TempFolder folder;
        const std::string path = Join(folder.path, "turned.jpg");
        stored.orientation = c.orientation;
        WriteBytes(path, MakeJpeg(stored));
        DecodeOptions options;
        options.upright = c.upright;
        Picture picture = DecodePicture(path.c_str(), options);
        ASSERT_NE(picture.handle, nullptr);
        int32_t width = 0;
        int32_t height = 0;
        MeasurePicture(picture, &width, &height);
        EXPECT_EQ(width, c.transpose ? 20 : 28);
        EXPECT_EQ(height, c.transpose ? 28 : 20);
        // Drawn at twice the size, so that each cell's centre is well inside it.
        const PixelImage canvas = Render(picture, 64, {0, 0, width, height}, {0, 0, 2 * width, 2 * height});
        ReleasePicture(&picture);
        const int32_t columns = width / 4;
        const int32_t rows = height / 4;
        for (int32_t cellY = 0; cellY < rows; ++cellY) {
            for (int32_t cellX = 0; cellX < columns; ++cellX) {
                const int32_t x = c.mirrorX ? columns - 1 - cellX : cellX;
                const int32_t y = c.mirrorY ? rows - 1 - cellY : cellY;
                const bool red = c.transpose ? InF(y, x) : InF(x, y);
                const Bgra pixel = PixelOf(canvas, cellX * 8 + 4, cellY * 8 + 4);
                EXPECT_EQ(pixel[2] > pixel[0], red) << cellX << "," << cellY;
            }
        }
    }
}

TEST(Win32Imaging, NothingIsDrawnWithoutAPictureOrForAnEmptyRectangle) {
    PictureFile f(MakeImage(7, 5, [](int32_t, int32_t) { return kRed; }));
    const Picture none;
    const PixelImage transparent{16, 16, std::vector<uint8_t>(16 * 16 * 4)};
    EXPECT_EQ(Render(f.picture, 16, {0, 0, 7, 5}, {0, 8, 16, 8}).bgra, transparent.bgra);
    EXPECT_EQ(Render(f.picture, 16, {0, 0, 0, 0}, {0, 0, 16, 16}).bgra, transparent.bgra);
    EXPECT_EQ(Render(none, 16, {0, 0, 7, 5}, {0, 0, 16, 16}).bgra, transparent.bgra);
}

TEST(Win32Imaging, DrawingTellsWhetherItDrew) {
    PictureFile f(MakeImage(7, 5, [](int32_t, int32_t) { return kRed; }));
    Canvas canvas = MakeCanvas(16);
    EXPECT_TRUE(DrawPicture(canvas, f.picture, {0, 0, 7, 5}, {0, 0, 16, 16}));
    EXPECT_TRUE(DrawPicture(canvas, f.picture, {0, 0, 7, 5}, {0, 8, 16, 8}));  // nothing to draw
    EXPECT_FALSE(DrawPicture(canvas, Picture{}, {0, 0, 7, 5}, {0, 0, 16, 16}));
    EXPECT_FALSE(DrawPicture(Canvas{}, f.picture, {0, 0, 7, 5}, {0, 0, 16, 16}));
    ReleaseCanvas(&canvas);

    // GDI+ reads a picture's pixels only as it draws; a picture whose pixels
    // it cannot read then (here: locked by someone else) fails the drawing.
    auto* bitmap = static_cast<Gdiplus::GpBitmap*>(f.picture.handle);
    Gdiplus::BitmapData locked = {};
    ASSERT_EQ(Gdiplus::DllExports::GdipBitmapLockBits(bitmap, nullptr, Gdiplus::ImageLockModeRead,
                                                      PixelFormat32bppARGB, &locked),
              Gdiplus::Ok);
    canvas = MakeCanvas(16);
    EXPECT_FALSE(DrawPicture(canvas, f.picture, {0, 0, 7, 5}, {0, 0, 16, 16}));
    ReleaseCanvas(&canvas);
    Gdiplus::DllExports::GdipBitmapUnlockBits(bitmap, &locked);
}

TEST(Win32Imaging, WithoutABitmapTheDescriptionIsZeroAndNothingIsFetched) {
    int32_t width = -1;
    int32_t height = -1;
    DescribeBitmap(RenderedBitmap{}, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    DrawingContexts contexts = OpenDrawingContexts();
    DibInfo info;
    info.size = 40;
    info.width = 16;
    info.height = 16;
    info.planes = 1;
    info.bitCount = 8;
    std::vector<uint8_t> bits(16 * 16, 0xAB);
    EXPECT_FALSE(FetchBitmapBits(contexts.memory, RenderedBitmap{}, &info, bits.data()));
    CloseDrawingContexts(&contexts);
    EXPECT_EQ(bits, std::vector<uint8_t>(16 * 16, 0xAB));
    EXPECT_EQ(info.colours[0], 0);
}

// The sixteen colours of the VGA palette as blue, green, red.
std::set<Bgra> VgaColours() {
    std::set<Bgra> colours;
    for (const uint8_t level : {uint8_t{0x80}, uint8_t{0xFF}}) {
        for (int bits = 1; bits < 8; ++bits) {
            colours.insert({static_cast<uint8_t>(bits & 4 ? level : 0), static_cast<uint8_t>(bits & 2 ? level : 0),
                            static_cast<uint8_t>(bits & 1 ? level : 0), 0});
        }
    }
    colours.insert({0, 0, 0, 0});
    colours.insert({0xC0, 0xC0, 0xC0, 0});
    return colours;
}

Bgra PaletteEntry(const DibInfo& info, int index) {
    const uint8_t* entry = &info.colours[index * 4];
    return {entry[0], entry[1], entry[2], entry[3]};
}

TEST(Win32Imaging, EightAndFourBitsUseTheSystemPalettesBottomUp) {
    // Red above blue, seen through the memory DC that holds the bitmap.
    PictureFile f(MakeImage(32, 32, [](int32_t, int32_t y) { return y < 16 ? kRed : kBlue; }));
    Canvas canvas = MakeCanvas(32);
    DrawPicture(canvas, f.picture, {0, 0, 32, 32}, {0, 0, 32, 32});
    RenderedBitmap bitmap = MakeRenderedBitmap(canvas);
    DrawingContexts contexts = OpenDrawingContexts();
    void* previous = SelectIntoMemoryContext(contexts, bitmap);
    struct Case { uint16_t bitCount; size_t entries; };
    for (const Case c : {Case{8, 256}, Case{4, 16}}) {
        SCOPED_TRACE(c.bitCount);
        DibInfo info;
        info.size = 40;
        info.width = 32;
        info.height = 32;
        info.planes = 1;
        info.bitCount = c.bitCount;
        const size_t rowBytes = 32u * c.bitCount / 8;
        std::vector<uint8_t> bits(rowBytes * 32);
        EXPECT_TRUE(FetchBitmapBits(contexts.memory, bitmap, &info, bits.data()));
        std::set<Bgra> palette;
        for (size_t index = 0; index < c.entries; ++index) palette.insert(PaletteEntry(info, static_cast<int>(index)));
        if (c.bitCount == 4) {
            EXPECT_EQ(palette, VgaColours());
        }
        EXPECT_TRUE(palette.count({0, 0, 0, 0}) && palette.count({255, 255, 255, 0}));
        // Rows of bits count from the canvas's bottom: blue low, red high.
        // Pixel 8 of a row is byte 8 at 8 bits, the high nibble of byte 4 at 4.
        const auto indexAt = [&](size_t row) {
            return c.bitCount == 8 ? bits[row * rowBytes + 8] : bits[row * rowBytes + 4] >> 4;
        };
        EXPECT_EQ(PaletteEntry(info, indexAt(8)), (Bgra{255, 0, 0, 0}));
        EXPECT_EQ(PaletteEntry(info, indexAt(23)), (Bgra{0, 0, 255, 0}));
    }
    RestoreMemoryContext(contexts, previous);
    CloseDrawingContexts(&contexts);
    ReleaseRenderedBitmap(&bitmap);
    ReleaseCanvas(&canvas);
}

TEST(Win32Imaging, MemoryContextHoldsItsFormerObjectAfterEverySlot) {
    Canvas canvas = MakeCanvas(16);
    RenderedBitmap bitmap = MakeRenderedBitmap(canvas);
    DrawingContexts contexts = OpenDrawingContexts();
    HDC memory = static_cast<HDC>(contexts.memory.handle);
    HGDIOBJ before = GetCurrentObject(memory, OBJ_BITMAP);
    ASSERT_NE(before, nullptr);

    void* previous = SelectIntoMemoryContext(contexts, bitmap);
    EXPECT_EQ(previous, before);
    EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), bitmap.handle);
    RestoreMemoryContext(contexts, previous);
    EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), before);

    // The encoder selects the bitmap for each 8- and 4-bit slot of the side.
    RenderedSide side;
    side.side = 16;
    side.bitmap = bitmap;
    DescribeBitmap(bitmap, &side.width, &side.height);
    side.drawn = {0, 0, 16, 16};
    side.crop = 1;
    IconImageSet set;
    EncodeSlotsForSide(side, contexts, &set);
    EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), before);
    EXPECT_EQ(set.blocks[15].size(), 296u);

    CloseDrawingContexts(&contexts);
    ReleaseRenderedBitmap(&bitmap);
    ReleaseCanvas(&canvas);
}

// Smooth, asymmetric and opaque, so that filters of different families agree
// closely while a shift or a flip would not.
Bgra Smooth(int32_t x, int32_t y) {
    return {static_cast<uint8_t>(60 + x + y), static_cast<uint8_t>(128 + 100 * std::cos(y / 15.0)),
            static_cast<uint8_t>(128 + 100 * std::sin(x / 20.0)), 255};
}

TEST(Win32Imaging, ResamplingAgreesWithThePortableResamplerWithinATolerance) {
    const PixelImage image = MakeImage(97, 61, Smooth);
    PictureFile f(image);
    ASSERT_NE(f.picture.handle, nullptr);
    struct Case { int32_t side; int crop; };
    for (const Case c : {Case{64, 1}, Case{48, 0}, Case{256, 1}, Case{16, 0}}) {
        SCOPED_TRACE(testing::Message() << c.side << (c.crop ? " crop" : " shrink"));
        const PictureFit fit = FitPictureToSide(97, 61, c.side, c.crop);
        const PixelImage gdiplus = Render(f.picture, c.side, fit.source, fit.drawn);
        PixelImage portable{c.side, c.side, std::vector<uint8_t>(static_cast<size_t>(c.side) * c.side * 4)};
        ResampleBicubic(image, fit.source, 1, &portable, fit.drawn);

        // Edge pixels are left out: there the two filters read the border
        // differently, and Wine may leave a first column transparent.
        double difference = 0;
        int compared = 0;
        for (int32_t y = fit.drawn.top + 1; y < fit.drawn.bottom - 1; ++y) {
            for (int32_t x = fit.drawn.left + 1; x < fit.drawn.right - 1; ++x) {
                const Bgra a = PixelOf(gdiplus, x, y);
                const Bgra b = PixelOf(portable, x, y);
                for (int channel = 0; channel < 4; ++channel) difference += std::abs(a[channel] - b[channel]);
                compared += 4;
            }
        }
        ASSERT_GT(compared, 0);
        // Wine 8 gives a mean difference of 0.5 to 1.5 levels, and 6 at side 16,
        // six times smaller than the picture, where its bilinear filter skips
        // pixels that the prefiltered one averages. A shifted, flipped or
        // wrongly cut drawing is off by tens.
        EXPECT_LT(difference / compared, 8.0);
    }
}

}  // namespace
