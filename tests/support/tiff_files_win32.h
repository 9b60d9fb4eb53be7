// Pictures written as small uncompressed TIFF files that carry an
// orientation tag. Wine's GDI+ reports a TIFF's tags as property items but
// none of a JPEG file's EXIF block, so under Wine a TIFF is how the Windows
// build's turning of pictures is tested.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pixels/resampler.h"

// image as 24-bit RGB in one strip, with the EXIF orientation (1 to 8).
void WriteTiff(const std::string& path, const PixelImage& image, uint16_t orientation);
