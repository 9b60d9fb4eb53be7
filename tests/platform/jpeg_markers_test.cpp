// The walk over a JPEG file's markers, in both builds: scans counted up to
// the first past the limit, the frame's size, the end of the image found
// behind entropy-coded data, and the same answer whatever the pieces.
#include "platform/jpeg_markers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scan_bombs.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// A baseline file's layout with what a walk must step over: fill bytes, a
// comment holding FF D9, bytes between two segments (which libjpeg skips),
// stuffed 0xFF, a restart marker and fill bytes in the scan's data.
const char kOddLayout[] =
    "\xFF\xD8"
    "\xFF\xFF\xFE\x00\x06" "a\xFF\xD9z"      // COM
    "\xFF\xC0\x00\x0B\x08\x01\xE0\x02\x80\x01\x01\x11\x00"  // SOF0, 640 x 480
    "\x00\x13"                                // stray bytes
    "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00"  // SOS
    "\x12\xFF\x00\x34\xFF\xD3\x56\xFF\xFF\xD9";

struct WalkCase {
    const char* label;
    std::vector<uint8_t> bytes;
    MarkerWalkEnd end;
    int32_t scans;
    int32_t width;
    int32_t height;
};

TEST(WalkMarkers, CountsScansToTheFirstPastTheLimitAndFindsTheEnd) {
    const std::vector<uint8_t> atLimit = MakeRepeatedScans(33, 21, kMaxScans);
    const WalkCase kCases[] = {
        {"at the limit", atLimit, MarkerWalkEnd::kEndOfImage, kMaxScans, 33, 21},
        {"past it", MakeRepeatedScans(33, 21, kMaxScans + 5), MarkerWalkEnd::kTooManyScans, kMaxScans + 1, 33, 21},
        {"without its end", Cut(atLimit, atLimit.size() - 2), MarkerWalkEnd::kGoing, kMaxScans, 33, 21},
        {"odd layout", Bytes(std::string(kOddLayout, sizeof kOddLayout - 1)), MarkerWalkEnd::kEndOfImage, 1, 640, 480},
        {"not a JPEG", Bytes("not a picture"), MarkerWalkEnd::kNotJpeg, 0, 0, 0},
        {"segment length 1", Bytes(std::string("\xFF\xD8\xFF\xE0\x00\x01", 6)), MarkerWalkEnd::kNotJpeg, 0, 0, 0},
    };
    for (const WalkCase& c : kCases) {
        SCOPED_TRACE(c.label);
        for (const size_t piece : {c.bytes.size(), size_t{1}, size_t{7}}) {
            SCOPED_TRACE(piece);
            MarkerWalk walk;
            for (size_t at = 0; at < c.bytes.size(); at += piece) {
                WalkMarkers(&walk, c.bytes.data() + at, std::min(piece, c.bytes.size() - at));
            }
            EXPECT_EQ(walk.end, c.end);
            EXPECT_EQ(walk.scans, c.scans);
            EXPECT_EQ(walk.width, c.width);
            EXPECT_EQ(walk.height, c.height);
        }
    }
}

}  // namespace
