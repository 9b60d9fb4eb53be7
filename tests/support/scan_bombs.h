// Progressive JPEG files written byte by byte, for both builds: a grey
// picture whose every block is mid-grey, one DC scan and then the same AC
// scan again and again, each a pass over every block for the decoder. With
// thousands of scans a few hundred kilobytes keep a decoder busy for
// minutes; with a few, it is an ordinary picture.
#pragma once

#include <cstdint>
#include <vector>

// width x height grey, in scans scans (1 or more), ended by EOI.
std::vector<uint8_t> MakeRepeatedScans(int32_t width, int32_t height, int32_t scans);
