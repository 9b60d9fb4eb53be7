// JPEG files made in code with libjpeg's own compressor, for the tests of
// both builds and the fuzz seeds: every kind the decoder must take
// (progressive, arithmetic-coded, unusual sampling, CMYK, gray, EXIF
// orientation, an embedded ICC profile) and the headers of hostile ones,
// with no file checked in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/pixel_images.h"

enum class JpegKind { kColour, kGrayscale, kCmyk };

struct JpegRecipe {
    JpegKind kind = JpegKind::kColour;
    int32_t width = 33;
    int32_t height = 21;
    int lumaH = 1;  // the first component's sampling factors; the others 1 x 1
    int lumaV = 1;
    bool progressive = false;
    bool arithmetic = false;
    int orientation = 0;  // the EXIF orientation tag, 0: no EXIF block
    bool bigEndianExif = false;
    std::vector<uint8_t> iccProfile;  // embedded in APP2 markers as libjpeg splits it; empty: none
    // The picture; null: red left of the middle column, blue right of it.
    std::function<Bgra(int32_t x, int32_t y)> colourAt;
};

std::vector<uint8_t> MakeJpeg(const JpegRecipe& recipe);

// Where the first segment whose marker code satisfies wanted starts (its
// 0xFF), walking the segments from the start; jpeg.size() when there is none.
size_t FindSegment(const std::vector<uint8_t>& jpeg, bool (*wanted)(uint8_t code));
bool IsFrameHeader(uint8_t code);  // SOF0 to SOF15
bool IsScanHeader(uint8_t code);   // SOS

// jpeg with its frame header claiming width x height; the scans stay.
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height);
// jpeg cut right after its first scan header: no picture data at all.
std::vector<uint8_t> HeadersOnly(std::vector<uint8_t> jpeg);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
