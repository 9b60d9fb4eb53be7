// A decoded picture stood as the camera meant it, pixel by pixel, as the
// orientation table says (platform/orientation.h).
#pragma once

#include "platform/pixels/resampler.h"

// The picture stood upright: a new buffer, the old one freed. True when its
// width and height changed places.
bool TurnUpright(PixelImage* image, int orientation);
