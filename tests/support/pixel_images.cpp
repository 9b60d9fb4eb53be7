/*
 * Builds pictures from a colour function, and reads pixels back from them or from a drawn canvas.
 * CanvasPixels fetches the canvas as bottom-up 32-bit rows and passes them through MakeImage, so
 * both sources end in the same top-down layout.
 */
#include "tests/support/pixel_images.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

PixelImage MakeImage(int32_t width, int32_t height, const std::function<Bgra(int32_t x, int32_t y)>& colourAt) {
    PixelImage image;
    image.width = width;
    image.height = height;
    image.bgra.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const Bgra c = colourAt(x, y);
            // Widened before multiplying, so that large pictures do not overflow 32 bits; at width
            // 33, pixel (2, 1) starts at byte 140.
            std::copy(c.begin(), c.end(), image.bgra.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4);
        }
    }
    return image;
}

// x and y must lie inside the image; nothing is checked.
Bgra PixelOf(const PixelImage& image, int32_t x, int32_t y) {
    Bgra c;
    std::copy_n(image.bgra.begin() + (static_cast<std::ptrdiff_t>(y) * image.width + x) * 4, 4, c.begin());
    return c;
}

int ChannelDistance(const Bgra& a, const Bgra& b) {
    int largest = 0;
    // Bytes are promoted to int, so the difference may be negative before abs; alpha counts like
    // the colours.
    for (size_t c = 0; c < 4; ++c) largest = std::max(largest, std::abs(a[c] - b[c]));
    return largest;
}

PixelImage CanvasPixels(Canvas canvas, int32_t side) {
    RenderedBitmap bitmap = MakeRenderedBitmap(canvas);
    DrawingContexts contexts = OpenDrawingContexts();
    DibInfo info;
    info.width = side;
    info.height = side;
    info.bitCount = 32;
    std::vector<uint8_t> bits(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
    const bool fetched = FetchBitmapBits(contexts.screen, bitmap, &info, bits.data());
    // Contexts and bitmap are released before the result is looked at, so a failed fetch frees
    // them too.
    CloseDrawingContexts(&contexts);
    ReleaseRenderedBitmap(&bitmap);
    if (!fetched) return {};
    // Bottom-up rows back to top-down.
    return MakeImage(side, side, [&bits, side](int32_t x, int32_t y) {
        // With side 32, the top left pixel is read from row 31, byte 3968.
        const uint8_t* p = &bits[(static_cast<size_t>(side - 1 - y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 4];
        return Bgra{p[0], p[1], p[2], p[3]};
    });
}
