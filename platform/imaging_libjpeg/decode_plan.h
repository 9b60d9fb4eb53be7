// The portable decoder's plan for one picture, from its header alone: the
// DCT scale to decode at, the output colours, what the decode will take of
// memory, and whether the picture fits the pixel limit (the decode policy's)
// and the decode budget. It reads no byte of the file and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "platform/decode_policy.h"

// 1, or 2, 4 or 8 where DCT scaling by it keeps the smaller side at 512
// pixels or more.
int32_t ChooseShrink(int32_t width, int32_t height);

// What the decode will take, from the header with its output size set: the
// picture (twice while it is turned upright), the working rows, and for a
// file of several scans the coefficients of every block at full size.
size_t EstimateDecodeBytes(const jpeg_decompress_struct& jpeg, bool turned);

// Sets jpeg's scale and output colours from its header and puts the
// estimate, with extraBytes beside it (a profile's), into *neededBytes.
// kNone when the decode may go on, else why not.
DecodeFailure PlanDecode(jpeg_decompress_struct* jpeg, bool turned, size_t extraBytes, size_t* neededBytes);
