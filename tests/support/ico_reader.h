// Reads an icon file back, field by field, so tests compare what the writer
// laid down rather than trusting its own arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct IcoEntry {
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t colourCount = 0;
    uint8_t reserved = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t bytesInRes = 0;
    uint32_t imageOffset = 0;
};

struct IcoImage {
    uint32_t headerSize = 0;  // biSize
    int32_t width = 0;        // biWidth
    int32_t height = 0;       // biHeight: XOR rows and mask rows together
    uint16_t planes = 0;      // biPlanes
    uint16_t bitCount = 0;
    uint32_t compression = 0;  // biCompression
    std::vector<uint8_t> colours;  // the colour table, 4 bytes an entry
    std::vector<uint8_t> xorBits;  // bottom row first
    std::vector<uint8_t> mask;     // bottom row first
};

struct IcoFile {
    std::vector<uint8_t> bytes;
    uint16_t reserved = 0xFFFF;
    uint16_t type = 0;
    uint16_t count = 0;
    std::vector<IcoEntry> entries;
    std::vector<IcoImage> images;
};

// Parses bytes; false when the layout is not a well-formed icon.
bool ParseIco(const std::vector<uint8_t>& bytes, IcoFile* ico);

// The 32-bit pixel (blue, green, red, alpha) at canvas x, y (top-down) of a
// 32-bit image, and the mask bit (true: transparent) of any image.
const uint8_t* PixelAt(const IcoImage& image, int x, int y);
bool MaskBitAt(const IcoImage& image, int x, int y);
