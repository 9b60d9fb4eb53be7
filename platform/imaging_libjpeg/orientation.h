// The EXIF orientation of the portable backend: the tag read from an APP1
// marker's data, and a decoded picture turned to stand as the camera meant
// it. Reads no file and decodes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pixels/resampler.h"

// The orientation tag (1 to 8) of the EXIF data in an APP1 marker, given
// from its "Exif\0\0" on; 1 (as stored) when it has none or cannot be read.
int ReadExifOrientation(const uint8_t* data, size_t size);

// Whether a tag value asks for anything but the pixels as stored.
bool NeedsTurning(int orientation);

// The picture stood upright: a new buffer, the old one freed. True when its
// width and height changed places.
bool TurnUpright(PixelImage* image, int orientation);
