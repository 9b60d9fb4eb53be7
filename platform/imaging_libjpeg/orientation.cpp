#include "platform/imaging_libjpeg/orientation.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace {

// How each orientation's stored pixels give the upright picture: upright
// (x, y) reads stored (u, v) = swapped ? (y, x) : (x, y), then mirrored in
// u or v as the flags say. Index: the tag's value, 1 to 8.
struct Orientation {
    bool swapped;
    bool mirrorU;
    bool mirrorV;
};
constexpr Orientation kOrientations[] = {
    {false, false, false},  // 0: not a tag value, taken as 1
    {false, false, false},  // 1: as stored
    {false, true, false},   // 2: mirrored left to right
    {false, true, true},    // 3: turned half round
    {false, false, true},   // 4: mirrored top to bottom
    {true, false, false},   // 5: transposed
    {true, false, true},    // 6: to be turned a quarter clockwise
    {true, true, true},     // 7: transversed
    {true, true, false},    // 8: to be turned a quarter anticlockwise
};
static_assert(std::size(kOrientations) == 9, "the tag's values 1 to 8, and 0");

uint32_t ReadUnsigned(const uint8_t* p, size_t bytes, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= uint32_t{p[bigEndian ? i : bytes - 1 - i]} << (8 * (bytes - 1 - i));
    return value;
}

}  // namespace

int ReadExifOrientation(const uint8_t* data, size_t size) {
    // "Exif\0\0", then a TIFF header: byte order, 42, the first directory's
    // offset; each entry of 12 bytes is tag, type, count, value.
    constexpr size_t kTiff = 6;
    constexpr uint32_t kOrientationTag = 0x0112;
    constexpr uint32_t kShortType = 3;
    if (data == nullptr || size < kTiff + 8) return 1;
    const uint8_t* tiff = data + kTiff;
    const size_t tiffSize = size - kTiff;
    if (tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M')) return 1;
    const bool bigEndian = tiff[0] == 'M';
    if (ReadUnsigned(tiff + 2, 2, bigEndian) != 42) return 1;
    const uint64_t directory = ReadUnsigned(tiff + 4, 4, bigEndian);
    if (directory + 2 > tiffSize) return 1;
    const uint32_t entries = ReadUnsigned(tiff + directory, 2, bigEndian);
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t at = directory + 2 + 12 * i;
        if (at + 12 > tiffSize) break;
        if (ReadUnsigned(tiff + at, 2, bigEndian) != kOrientationTag) continue;
        if (ReadUnsigned(tiff + at + 2, 2, bigEndian) != kShortType || ReadUnsigned(tiff + at + 4, 4, bigEndian) != 1) return 1;
        const uint32_t value = ReadUnsigned(tiff + at + 8, 2, bigEndian);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

bool NeedsTurning(int orientation) { return orientation >= 2 && orientation <= 8; }

bool TurnUpright(PixelImage* image, int orientation) {
    const Orientation& turn = kOrientations[orientation];
    const PixelImage& stored = *image;
    PixelImage upright;
    upright.width = turn.swapped ? stored.height : stored.width;
    upright.height = turn.swapped ? stored.width : stored.height;
    upright.bgra.resize(stored.bgra.size());
    for (int32_t y = 0; y < upright.height; ++y) {
        for (int32_t x = 0; x < upright.width; ++x) {
            int32_t u = turn.swapped ? y : x;
            int32_t v = turn.swapped ? x : y;
            if (turn.mirrorU) u = stored.width - 1 - u;
            if (turn.mirrorV) v = stored.height - 1 - v;
            std::memcpy(&upright.bgra[(static_cast<size_t>(y) * static_cast<size_t>(upright.width) + x) * 4],
                        &stored.bgra[(static_cast<size_t>(v) * static_cast<size_t>(stored.width) + u) * 4], 4);
        }
    }
    *image = std::move(upright);
    return turn.swapped;
}
