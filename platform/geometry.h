// Rectangles and the rows of a device-independent bitmap: the geometry that
// the imaging seam, the fitting, the window's rows and the pixel arithmetic
// share. Plain numbers and buffers in both builds; it draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Left, top, right, bottom; right and bottom exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A rectangle without a pixel: nothing is drawn into or from it.
inline bool IsEmptyRect(const Rect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// Bytes in one row of a DIB: width pixels of bitsPerPixel, padded to 4 bytes.
inline size_t DibRowBytes(int32_t width, int bitsPerPixel) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32 * 4;
}

// Lays out one palette index per pixel (top row first, width * height of
// them) as the DIB stores them at 8 or 4 bits per pixel: height rows, bottom
// row first, each DibRowBytes long with its padding zero, at 4 bits per pixel
// the left pixel in the high nibble.
void PackDibRows(const std::vector<uint8_t>& indices, int32_t width, int32_t height, int bitsPerPixel, uint8_t* bits);
