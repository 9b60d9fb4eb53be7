// Where a picture lands on a square canvas of one side, in Crop or Shrink
// mode: plain integer arithmetic, no platform. Every product is formed before
// the division that follows it; divisions round down.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

struct PictureFit {
    Rect drawn;   // canvas pixels the picture covers
    Rect source;  // picture pixels that are drawn
};

// Crop (crop non-zero): the largest centred square of the picture fills the
// canvas, left and top cuts rounded down. Shrink: the whole picture scaled
// into the canvas and centred, the drawn size rounded down. Shrink needs
// width and height above 0; otherwise both rectangles come back empty.
PictureFit FitPictureToSide(int32_t width, int32_t height, int32_t side, int crop);
