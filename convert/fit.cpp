#include "convert/fit.h"

#include <algorithm>

PictureFit FitPictureToSide(int32_t width, int32_t height, int32_t side, int crop) {
    // Products in 64 bits: a picture wider than 8 million pixels would
    // overflow w * s in 32; the quotients always fit back.
    const int64_t w = width, h = height, s = side;
    PictureFit fit;
    if (crop) {
        // m is min(w, h), formed as min(w*s, h*s)/s like the Shrink sizes.
        const int64_t m = std::min(w * s, h * s) / (s ? s : 1);
        fit.drawn = {0, 0, side, side};
        fit.source = {static_cast<int32_t>((w - m) / 2), static_cast<int32_t>((h - m) / 2),
                      static_cast<int32_t>((w + m) / 2), static_cast<int32_t>((h + m) / 2)};
        return fit;
    }
    if (w <= 0 || h <= 0) return fit;  // nothing to scale: both rectangles empty
    const int64_t m = std::min(h * s, w * s);
    const int64_t drawnWidth = m / h;
    const int64_t drawnHeight = m / w;
    fit.drawn = {static_cast<int32_t>((s - drawnWidth) / 2), static_cast<int32_t>((s - drawnHeight) / 2),
                 static_cast<int32_t>((s + drawnWidth) / 2), static_cast<int32_t>((s + drawnHeight) / 2)};
    fit.source = {0, 0, width, height};
    return fit;
}
