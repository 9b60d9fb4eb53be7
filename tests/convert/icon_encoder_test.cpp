/*
 * Checks the icon file byte by byte: directory, image headers, sizes, offsets and masks. Apart
 * from one test that encodes a single side itself, the tests get their file from a helper that
 * encodes blank canvases into a set, fixes the offsets and serializes the set into a vector. As no
 * picture is drawn, sizes and masks follow from the slot, the mode and the drawn rectangle that a
 * test supplies.
 */
#include "convert/icon_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/ico_reader.h"

namespace {

bool AppendBytes(void* context, const uint8_t* data, size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), data, data + size);
    return true;
}

// Encodes every side from transparent canvases, as the converter would, with
// the drawn rectangle that drawnFor gives for each side; returns the file.
std::vector<uint8_t> EncodeIcon(int crop, const std::function<Rect(int32_t)>& drawnFor, bool withBitmap = true) {
    IconImageSet set;
    DrawingContexts contexts = OpenDrawingContexts();
    for (const int32_t side : kIconSizes) {
        Canvas canvas = MakeCanvas(side);
        RenderedSide rendered;
        rendered.side = side;
        rendered.bitmap = withBitmap ? MakeRenderedBitmap(canvas) : RenderedBitmap{};
        rendered.drawn = drawnFor(side);
        rendered.crop = crop;
        DescribeBitmap(rendered.bitmap, &rendered.width, &rendered.height);
        EncodeSlotsForSide(rendered, contexts, &set);
        // The set is serialized only after this release, so encoding has to leave in it all that
        // the file needs.
        ReleaseRenderedBitmap(&rendered.bitmap);
        ReleaseCanvas(&canvas);
    }
    CloseDrawingContexts(&contexts);
    // An image's offset is the sum of everything before it, so this waits until all slots have
    // their sizes: slot 1 starts at 262 + 270376 = 270638.
    FixImageOffsets(&set);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(SerializeIcon(set, AppendBytes, &bytes));
    return bytes;
}

Rect WholeCanvas(int32_t side) {
    return {0, 0, side, side};
}

// The directory has a 6-byte header and then 16 bytes per slot, so slot 3 is bytes 54 to 69.
std::vector<uint8_t> EntryBytes(const std::vector<uint8_t>& file, size_t slot) {
    return std::vector<uint8_t>(file.begin() + 6 + 16 * slot, file.begin() + 6 + 16 * (slot + 1));
}

TEST(IconLayout, WholeIconHasTheFixedDirectoryAndSizesInBothModes) {
    for (const int crop : {1, 0}) {
        SCOPED_TRACE(crop ? "crop" : "shrink");
        const std::vector<uint8_t> file = EncodeIcon(crop, WholeCanvas);
        ASSERT_EQ(file.size(), 325638u);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 6), (std::vector<uint8_t>{0, 0, 1, 0, 16, 0}));
        // A side of 256 does not fit in a byte and is written as 0. Numbers are little-endian: 28
        // 20 04 00 is 0x00042028, or 270376 bytes, and 06 01 00 00 is offset 262.
        EXPECT_EQ(EntryBytes(file, 0), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x28, 0x20,
                                                             0x04, 0x00, 0x06, 0x01, 0x00, 0x00}));
        EXPECT_EQ(EntryBytes(file, 3), (std::vector<uint8_t>{0x40, 0x40, 0x10, 0x00, 0x01, 0x00, 0x04, 0x00, 0x68, 0x0A,
                                                             0x00, 0x00, 0x7E, 0x79, 0x04, 0x00}));
        IcoFile ico;
        ASSERT_TRUE(ParseIco(file, &ico));
        ASSERT_EQ(ico.entries.size(), kIconSlotCount);
        // The directory takes 6 + 16 * 16 bytes; each image must then begin where the one before
        // it ended, up to the end of the file.
        uint32_t offset = 262;
        for (size_t slot = 0; slot < kIconSlotCount; ++slot) {
            SCOPED_TRACE(slot);
            const IcoEntry& e = ico.entries[slot];
            const IcoImage& image = ico.images[slot];
            const IconSlot expected = kIconSlots[slot];
            EXPECT_EQ(e.width, expected.side % 256);
            EXPECT_EQ(e.height, expected.side % 256);
            EXPECT_EQ(e.colourCount, expected.bitsPerPixel == 4 ? 16 : 0);
            EXPECT_EQ(e.planes, 1);
            EXPECT_EQ(e.bitCount, expected.bitsPerPixel);
            EXPECT_EQ(e.imageOffset, offset);
            // Windows refuses an icon whose headers differ from these.
            EXPECT_EQ(image.headerSize, 40u);
            EXPECT_EQ(image.width, expected.side);
            // The header's height counts the colour rows and the mask rows together, hence twice
            // the side.
            EXPECT_EQ(image.height, 2 * expected.side);
            EXPECT_EQ(image.planes, 1);
            EXPECT_EQ(image.bitCount, expected.bitsPerPixel);
            EXPECT_EQ(image.compression, 0u);  // BI_RGB
            offset += e.bytesInRes;
        }
        EXPECT_EQ(offset, 325638u);
    }
}

// What --delete takes for its own icon: the whole file's length and the
// directory every icon of this program begins with, nothing less.
TEST(IconLayout, OwnIconLayout_EveryIconWrittenAndNothingElse) {
    const std::vector<uint8_t> crop = EncodeIcon(1, WholeCanvas);
    const std::vector<uint8_t> shrink = EncodeIcon(0, [](int32_t side) {
        return Rect{0, side / 4, side, side * 3 / 4};
    });
    EXPECT_TRUE(IsOwnIconLayout(crop.data(), crop.size(), crop.size()));
    EXPECT_TRUE(IsOwnIconLayout(shrink.data(), shrink.size(), shrink.size()));
    const struct {
        const char* label;
        size_t at;  // the byte changed
    } kChanged[] = {
        {"a cursor, not an icon", 2},     {"fifteen images", 4},
        {"another first side", 6},        {"other bits per pixel", 6 + 16 * 2 + 6},
        {"another size", 6 + 16 * 5 + 8}, {"another offset", 6 + 16 * 15 + 12},
    };
    for (const auto& c : kChanged) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> file = crop;
        file[c.at] ^= 1;
        EXPECT_FALSE(IsOwnIconLayout(file.data(), file.size(), file.size()));
    }
    // The second argument is the number of bytes at hand, the third the file's full length. The
    // 261 bytes below are one short of the directory.
    EXPECT_FALSE(IsOwnIconLayout(crop.data(), crop.size(), crop.size() + 1)) << "a longer file";
    EXPECT_FALSE(IsOwnIconLayout(crop.data(), 261, crop.size())) << "less than the directory read";
}

// A slot's size is a 40-byte header, four bytes per palette colour, the colour rows and the mask
// rows, with rows padded to four bytes. Slot 12 is 24 pixels at 4 bits: 40 + 64 + 24 * 12 + 24 * 4
// = 488.
TEST(IconLayout, SlotSizesFollowTheSizeRules) {
    const struct {
        size_t slot;
        uint32_t bytesInRes;
        uint32_t offset;  // 0: not checked
    } kSizes[] = {{0, 270376, 262}, {2, 5672, 0}, {3, 2664, 293246}, {12, 488, 0}, {15, 296, 325342}};
    IcoFile ico;
    ASSERT_TRUE(ParseIco(EncodeIcon(1, WholeCanvas), &ico));
    for (const auto& c : kSizes) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(ico.entries[c.slot].bytesInRes, c.bytesInRes);
        if (c.offset) {
            EXPECT_EQ(ico.entries[c.slot].imageOffset, c.offset);
        }
    }
    EXPECT_EQ(ico.images[0].xorBits.size(), 262144u);
    EXPECT_EQ(ico.images[0].mask.size(), 8192u);
    EXPECT_EQ(ico.images[15].xorBits.size(), 128u);
    EXPECT_EQ(ico.images[15].mask.size(), 64u);
}

// In crop mode the picture fills the square, so nothing is masked; even the padding past the width
// is 0, which shrink mode sets.
TEST(IconLayout, CropMasksAreAllClear) {
    IcoFile ico;
    ASSERT_TRUE(ParseIco(EncodeIcon(1, WholeCanvas), &ico));
    for (size_t slot = 0; slot < kIconSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(std::count(ico.images[slot].mask.begin(), ico.images[slot].mask.end(), 0),
                  static_cast<std::ptrdiff_t>(ico.images[slot].mask.size()));
    }
}

using Rows = std::vector<std::vector<uint8_t>>;

Rows Repeat(size_t times, const std::vector<uint8_t>& row) {
    return Rows(times, row);
}

Rows Concat(Rows a, const Rows& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Splits the mask into rows using the doubled height in the header: for a 16-pixel image, 64 / (32
// / 2) gives 4 bytes a row. The height must be at least 2, as its half is the divisor.
Rows MaskRows(const IcoImage& image) {
    const size_t rowBytes = image.mask.size() / static_cast<size_t>(image.height / 2);
    Rows rows;
    for (size_t at = 0; at < image.mask.size(); at += rowBytes) {
        rows.emplace_back(image.mask.begin() + static_cast<std::ptrdiff_t>(at),
                          image.mask.begin() + static_cast<std::ptrdiff_t>(at + rowBytes));
    }
    return rows;
}

// A set bit marks a pixel outside the drawn rectangle, the leftmost pixel being the highest bit.
// In the tall case columns 0 to 2 give 0xE0 and columns 13 to 15 give 0x07; the two bytes after
// them are padding, set as well.
TEST(IconLayout, ShrinkMasksMarkTheMarginsAtEightAndFourBits) {
    const std::vector<uint8_t> kFull = {0xFF, 0xFF, 0xFF, 0xFF};
    const struct {
        const char* label;
        Rect drawn;  // on the 16-pixel canvas
        Rows rows;   // of slots 14 and 15, in file order (bottom row first)
    } kCases[] = {
        {"wide", {0, 4, 16, 12},
         Concat(Concat(Repeat(4, kFull), Repeat(8, {0x00, 0x00, 0xFF, 0xFF})), Repeat(4, kFull))},
        {"tall", {3, 0, 13, 16}, Repeat(16, {0xE0, 0x07, 0xFF, 0xFF})},
        {"empty", {0, 8, 16, 8}, Repeat(16, kFull)},
        {"whole", {0, 0, 16, 16}, Repeat(16, {0x00, 0x00, 0xFF, 0xFF})},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        IcoFile ico;
        ASSERT_TRUE(ParseIco(EncodeIcon(0, [&](int32_t side) { return side == 16 ? c.drawn : WholeCanvas(side); }), &ico));
        EXPECT_EQ(MaskRows(ico.images[14]), c.rows);
        EXPECT_EQ(MaskRows(ico.images[15]), c.rows);
        // Slot 13 is the 32-bit image of the same side: its 16 rows of 4 bytes stay clear whatever
        // rectangle was drawn.
        EXPECT_EQ(std::count(ico.images[13].mask.begin(), ico.images[13].mask.end(), 0), 64);
    }
}

TEST(IconLayout, ShrinkWholeCanvasLeavesOnlyTheBitsPastTheWidthSet) {
    const struct {
        size_t slot;
        std::vector<uint8_t> row;
    } kCases[] = {
        {15, {0x00, 0x00, 0xFF, 0xFF}}, {11, {0x00, 0x00, 0x00, 0xFF}}, {9, {0, 0, 0, 0}},
        {6, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}}, {2, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    IcoFile ico;
    ASSERT_TRUE(ParseIco(EncodeIcon(0, WholeCanvas), &ico));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(MaskRows(ico.images[c.slot]), Repeat(kIconSlots[c.slot].side, c.row));
    }
}

TEST(IconLayout, SlotsWhosePixelsCannotBeFetchedAreReported) {
    Canvas canvas = MakeCanvas(16);
    RenderedSide rendered;
    rendered.side = 16;
    rendered.bitmap = MakeRenderedBitmap(canvas);
    DescribeBitmap(rendered.bitmap, &rendered.width, &rendered.height);
    rendered.drawn = WholeCanvas(16);
    rendered.crop = 1;
    IconImageSet set;
    DrawingContexts contexts = OpenDrawingContexts();
    // Succeeds first with the same bitmap, so the refusal below can come only from the missing
    // contexts.
    EXPECT_TRUE(EncodeSlotsForSide(rendered, contexts, &set));
    CloseDrawingContexts(&contexts);
    // Without drawing contexts nothing can be fetched: the images would be blank.
    EXPECT_FALSE(EncodeSlotsForSide(rendered, DrawingContexts{}, &set));
    ReleaseRenderedBitmap(&rendered.bitmap);
    ReleaseCanvas(&canvas);
}

TEST(IconLayout, NoBitmapLeavesHeadersAloneIn6342Bytes) {
    // Pixels and masks are gone but the palettes stay: 262 + 16 * 40 + 5 * 1024 + 5 * 64 = 6342.
    const std::vector<uint8_t> file = EncodeIcon(1, WholeCanvas, false);
    EXPECT_EQ(file.size(), 6342u);
    EXPECT_EQ(EntryBytes(file, 0)[0], 0);
    // With a bitmap this byte is 64, so a 0 shows that the directory does not fall back on the
    // slot's fixed side. Slot 0's byte is 0 either way.
    EXPECT_EQ(EntryBytes(file, 3)[1], 0);
}

}  // namespace
