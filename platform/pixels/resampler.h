// The portable bicubic resampler: maps a rectangle of a BGRA picture onto a
// rectangle of a BGRA canvas. Pure arithmetic on buffers, compiled in every
// build so that the Win32 backend can be checked against it. It decodes
// nothing and knows nothing of canvases or icons.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

// A picture in memory: rows top first, 4 bytes per pixel in the order blue,
// green, red, alpha, stride width * 4, no padding.
struct PixelImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra;
};

// Whether image has a size above zero and exactly the bytes it says.
bool HoldsPixels(const PixelImage& image);

// Separable Keys bicubic (a = -0.5), prefiltered when shrinking: the kernel
// widens by the scale factor so that every source pixel counts. The whole
// source rectangle maps onto the whole drawn rectangle; taps that fall
// outside the rectangle read the picture around it, and taps beyond the
// picture's edge are dropped with the weights renormalised. source is in
// pixels of the full-size picture, of which src holds a decode at 1/shrink of
// the size in each axis (shrink 1: src is the full size). Pixels of dst
// outside the drawn rectangle keep their values; an empty src, source or
// drawn rectangle draws nothing.
void ResampleBicubic(const PixelImage& src, const Rect& source, int32_t shrink, PixelImage* dst,
                     const Rect& drawn);

// Gives back the memory that the calls on this thread keep from one to the
// next (the rows between the two passes, sized to the largest call since);
// the next call makes it afresh. The taps of the last few axes drawn, a few
// kilobytes each, stay for the next picture of the same size.
void ReleaseResamplerMemory();

// ResampleBicubic by one of the convolution's paths (convolution.h), which
// all give the same bytes; ResampleBicubic takes the fastest this processor
// runs.
struct ConvolutionPath;
void ResampleBicubicBy(const ConvolutionPath& path, const PixelImage& src, const Rect& source, int32_t shrink,
                       PixelImage* dst, const Rect& drawn);
