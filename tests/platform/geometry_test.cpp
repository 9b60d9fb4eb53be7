/*
 * Checks the byte layout of bitmap rows: how long a row is once padded, and where PackDibRows puts
 * each palette index.
 */
#include "platform/geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DibRowBytes, PadsEachRowToFourBytes) {
    struct Case {
        int32_t width;
        int bitsPerPixel;
        size_t rowBytes;
    };
    // 33 pixels at 1 bit need 5 bytes, padded to 8; 3 pixels at 32 bits fill 12 and need no
    // padding.
    const Case kCases[] = {{1, 1, 4}, {33, 1, 8}, {3, 4, 4}, {9, 4, 8}, {3, 8, 4}, {5, 8, 8}, {3, 32, 12}, {0, 8, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " px at " << c.bitsPerPixel << " bpp");
        EXPECT_EQ(DibRowBytes(c.width, c.bitsPerPixel), c.rowBytes);
    }
}

TEST(PackDibRows, OddWidth_BottomRowFirstHighNibbleLeftPaddingZero) {
    // 3 x 2 indices, top row 1 2 3, bottom row 4 5 6; the buffer starts dirty.
    const std::vector<uint8_t> indices = {1, 2, 3, 4, 5, 6};
    struct Case {
        int bitsPerPixel;
        std::vector<uint8_t> bits;  // two rows of 4 bytes at either depth
    };
    // At 4 bits the bottom row 4 5 6 packs to 0x45 0x60, its odd last nibble zero, then two
    // padding bytes.
    const Case kCases[] = {
        {8, {4, 5, 6, 0, 1, 2, 3, 0}},
        {4, {0x45, 0x60, 0, 0, 0x12, 0x30, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bitsPerPixel);
        std::vector<uint8_t> bits(8, 0xEE);
        PackDibRows(indices, 3, 2, c.bitsPerPixel, bits.data());
        EXPECT_EQ(bits, c.bits);
    }
}

}  // namespace
