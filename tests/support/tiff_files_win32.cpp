/*
 * Builds a little-endian TIFF in memory and writes it out in one go. The layout is fixed by
 * constants, each offset computed from the one before, so the directory can name the place of the
 * pixels before they are written. Only the size, the orientation and the pixels vary.
 */
#include "tests/support/tiff_files_win32.h"

#include <vector>

#include "convert/bytes.h"
#include "tests/support/pixel_images.h"
#include "tests/support/test_files.h"

namespace {

// TIFF field types.
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;

struct TiffEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;  // or the offset of the values when they take more than 4 bytes
};

}  // namespace

void WriteTiff(const std::string& path, const PixelImage& image, uint16_t orientation) {
    // Header, one directory of ten entries, three bits-per-sample values,
    // then the pixels, top row first.
    constexpr uint32_t kDirectoryAt = 8;
    constexpr uint32_t kEntries = 10;
    // The directory is a 2-byte count, 12 bytes an entry and a 4-byte link to the next one: 8 + 2
    // + 120 + 4 = 134, which puts the pixels at 140.
    constexpr uint32_t kBitsAt = kDirectoryAt + 2 + kEntries * 12 + 4;
    constexpr uint32_t kPixelsAt = kBitsAt + 6;
    const uint32_t width = static_cast<uint32_t>(image.width);
    const uint32_t height = static_cast<uint32_t>(image.height);
    const uint32_t pixelBytes = width * height * 3;
    // TIFF wants the entries in ascending order of tag.
    const TiffEntry entries[kEntries] = {
        {256, kLong, 1, width},        // ImageWidth
        {257, kLong, 1, height},       // ImageLength
        {258, kShort, 3, kBitsAt},     // BitsPerSample: 8, 8, 8
        {259, kShort, 1, 1},           // Compression: none
        {262, kShort, 1, 2},           // PhotometricInterpretation: RGB
        {273, kLong, 1, kPixelsAt},    // StripOffsets
        {274, kShort, 1, orientation}, // Orientation
        {277, kShort, 1, 3},           // SamplesPerPixel
        {278, kLong, 1, height},       // RowsPerStrip
        {279, kLong, 1, pixelBytes},   // StripByteCounts
    };

    // Starts zeroed, so the link after the last entry, at byte 130, stays 0: no further directory.
    std::vector<uint8_t> file(kPixelsAt + pixelBytes);
    file[0] = 'I';
    file[1] = 'I';
    PutU16LE(&file[2], 42);
    PutU32LE(&file[4], kDirectoryAt);
    PutU16LE(&file[kDirectoryAt], kEntries);
    for (uint32_t i = 0; i < kEntries; ++i) {
        uint8_t* entry = &file[kDirectoryAt + 2 + i * 12];
        PutU16LE(entry, entries[i].tag);
        PutU16LE(entry + 2, entries[i].type);
        PutU32LE(entry + 4, entries[i].count);
        // A lone short sits in the first two bytes of the value field. The three bit depths take 6
        // bytes, more than the field's 4, so that entry holds their offset as a 32-bit number.
        if (entries[i].type == kShort && entries[i].count == 1) {
            PutU16LE(entry + 8, entries[i].value);
        } else {
            PutU32LE(entry + 8, entries[i].value);
        }
    }
    for (uint32_t i = 0; i < 3; ++i) PutU16LE(&file[kBitsAt + i * 2], 8);
    uint8_t* pixel = &file[kPixelsAt];
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            // Blue comes first in the image's pixel and red first in the file, so the channels are
            // written from index 2 down to 0.
            const Bgra colour = PixelOf(image, x, y);
            *pixel++ = colour[2];
            *pixel++ = colour[1];
            *pixel++ = colour[0];
        }
    }
    WriteText(path, std::string(file.begin(), file.end()));
}
