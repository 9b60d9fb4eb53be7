// The portable backend's JPEG decoder: libjpeg-turbo (the libjpeg API)
// reading from a file as it goes or from memory (jpeg_source.h), the picture
// planned from its header (decode_plan.h) and held in the process-wide memory
// budget, every verdict the decode policy's, CMYK made BGRA, an embedded ICC
// profile converted to sRGB when asked, the EXIF orientation applied. It
// draws nothing; the imaging seam draws what it gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imaging.h"
#include "platform/pixels/resampler.h"

// What a Picture's handle points to in this backend.
struct DecodedPicture {
    int32_t width = 0;   // full size, as the file's header gives it, turned upright
    int32_t height = 0;
    int32_t shrink = 1;  // pixels holds a decode at 1/shrink of the full size
    PixelImage pixels;
    size_t reservedBytes = 0;  // held in the memory budget until released
};

// DecodePicture on a JPEG held in memory (the fuzz target's way in, through
// the same code as a file).
Picture DecodePictureBytes(const uint8_t* bytes, size_t size, const DecodeOptions& options);

// Gives a decoded picture's memory back to the budget and frees it.
void FreeDecodedPicture(Picture* picture);
