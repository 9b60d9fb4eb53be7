#include "platform/orientation.h"

#include <climits>
#include <iterator>
#include <vector>

namespace {

// Index: the tag's value, 1 to 8; 0 is none.
constexpr UprightTurn kUprightTurns[] = {
    {0, false},  // 0: not a tag value, taken as 1
    {0, false},  // 1: as stored
    {0, true},   // 2: mirrored left to right
    {2, false},  // 3: turned half round
    {2, true},   // 4: mirrored top to bottom
    {1, true},   // 5: transposed
    {1, false},  // 6: to be turned a quarter clockwise
    {3, true},   // 7: transversed
    {3, false},  // 8: to be turned a quarter anticlockwise
};
static_assert(std::size(kUprightTurns) == 9, "the tag's values 1 to 8, and 0");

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

int ReadFileOrientation(FILE* file, const MarkerWalk& walk) {
    if (walk.exifAt == 0 || walk.exifAt > static_cast<uint64_t>(LONG_MAX)) return 1;
    std::vector<uint8_t> block(walk.exifBytes);
    if (fseek(file, static_cast<long>(walk.exifAt), SEEK_SET) != 0) return 1;
    return ReadExifOrientation(block.data(), fread(block.data(), 1, block.size(), file));
}

UprightTurn UprightTurnOf(int orientation) {
    return NeedsTurning(orientation) ? kUprightTurns[orientation] : UprightTurn{};
}
