// Small BGRA pictures made in code for the resampler, palette and decoder
// tests, and ways to read one pixel, or a whole canvas, back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/imaging.h"
#include "platform/pixels/resampler.h"

using Bgra = std::array<uint8_t, 4>;  // blue, green, red, alpha

// A width x height picture whose pixel (x, y) is colourAt(x, y).
PixelImage MakeImage(int32_t width, int32_t height, const std::function<Bgra(int32_t x, int32_t y)>& colourAt);
Bgra PixelOf(const PixelImage& image, int32_t x, int32_t y);
// The largest difference of any channel between a and b.
int ChannelDistance(const Bgra& a, const Bgra& b);

// What a canvas of side x side pixels holds, top row first, read through
// the 32-bit fetch the encoder uses; empty when it cannot be fetched.
PixelImage CanvasPixels(Canvas canvas, int32_t side);
