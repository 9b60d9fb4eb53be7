#include "platform/geometry.h"

#include <cstring>

void PackDibRows(const std::vector<uint8_t>& indices, int32_t width, int32_t height, int bitsPerPixel, uint8_t* bits) {
    const size_t rowBytes = DibRowBytes(width, bitsPerPixel);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bits + static_cast<size_t>(height - 1 - y) * rowBytes;
        std::memset(row, 0, rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t index = indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (bitsPerPixel == 8) {
                row[x] = index;
            } else {
                row[x / 2] = static_cast<uint8_t>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
            }
        }
    }
}
