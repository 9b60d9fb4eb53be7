// What the portable imaging backend offers beyond the seam: its memory limit
// for one decode, decoding from bytes in memory (the fuzz target's way in,
// through the same code as a file), and the EXIF reading behind upright.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imaging.h"

// A picture whose decode would take more than this is refused from its
// header, before any of it is allocated: its pixels, the decoder's
// coefficients (a whole picture's worth for progressive files, however far
// DCT scaling shrinks the output) and its working rows. A progressive photo of
// 100 megapixels, far beyond any camera's, takes about 600 MB.
constexpr size_t kMaxDecodeBytes = size_t{1} << 30;

// DecodePicture on a JPEG held in memory.
Picture DecodePictureBytes(const uint8_t* bytes, size_t size, bool upright);

// The orientation tag (1 to 8) of the EXIF data in an APP1 marker, given
// from its "Exif\0\0" on; 1 (as stored) when it has none or cannot be read.
int ReadExifOrientation(const uint8_t* data, size_t size);
