// The one reader of EXIF orientation, in both builds: the walk over a file's
// markers finds the header's EXIF block wherever the pieces it is fed end,
// and the tag is read from the file itself.
#include "platform/orientation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/jpeg_files.h"
#include "tests/support/test_files.h"

namespace {

// jpeg with segment (marker and data) inserted right behind its SOI.
std::vector<uint8_t> WithSegmentFirst(std::vector<uint8_t> jpeg, uint8_t marker, const std::string& data) {
    const size_t length = data.size() + 2;
    std::vector<uint8_t> segment = {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    segment.insert(segment.end(), data.begin(), data.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// The walk over bytes fed in pieces of piece bytes.
MarkerWalk WalkInPieces(const std::vector<uint8_t>& bytes, size_t piece) {
    MarkerWalk walk;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        WalkMarkers(&walk, bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    return walk;
}

JpegRecipe Turned(int orientation, bool bigEndian) {
    JpegRecipe recipe;
    recipe.orientation = orientation;
    recipe.bigEndianExif = bigEndian;
    return recipe;
}

TEST(ReadFileOrientation, TheTagOfTheHeadersExifBlockWhereverThePiecesEnd) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int orientation;
    };
    const std::vector<uint8_t> six = MakeJpeg(Turned(6, false));
    const Case kCases[] = {
        {"6", six, 6},
        {"3, big-endian", MakeJpeg(Turned(3, true)), 3},
        {"8", MakeJpeg(Turned(8, false)), 8},
        {"no EXIF block", MakeJpeg(JpegRecipe{}), 1},
        {"no such orientation", MakeJpeg(Turned(9, false)), 1},
        // An APP1 of another kind (XMP) before the EXIF block is passed over.
        {"behind an XMP block", WithSegmentFirst(six, 0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 34)), 6},
        {"an APP1 too short for a signature", WithSegmentFirst(six, 0xE1, "Ex"), 6},
        {"EXIF block cut off", WithSegmentFirst(MakeJpeg(JpegRecipe{}), 0xE1, std::string("Exif\0\0II", 8)), 1},
    };
    TempFolder folder;
    const std::string path = Join(folder.path, "p.jpg");
    for (const Case& c : kCases) {
        WriteBytes(path, c.bytes);
        for (const size_t piece : {size_t{1}, size_t{7}, c.bytes.size()}) {
            SCOPED_TRACE(testing::Message() << c.label << ", pieces of " << piece);
            const MarkerWalk walk = WalkInPieces(c.bytes, piece);
            FILE* file = std::fopen(path.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(ReadFileOrientation(file, walk), c.orientation);
            std::fclose(file);
        }
    }
}

TEST(ReadFileOrientation, AnExifBlockBehindTheFirstScanIsNotTheHeaders) {
    std::vector<uint8_t> bytes = MakeJpeg(JpegRecipe{});
    const std::vector<uint8_t> exif = MakeJpeg(Turned(6, false));
    // The EXIF segment of a turned file, put before the end of this one.
    const size_t exifAt = FindSegment(exif, [](uint8_t code) { return code == 0xE1; });
    const size_t exifLength = size_t{exif[exifAt + 2]} << 8 | exif[exifAt + 3];
    bytes.insert(bytes.end() - 2, exif.begin() + static_cast<long>(exifAt),
                 exif.begin() + static_cast<long>(exifAt + 2 + exifLength));
    const MarkerWalk walk = WalkInPieces(bytes, bytes.size());
    EXPECT_EQ(walk.end, MarkerWalkEnd::kEndOfImage);
    EXPECT_EQ(walk.exifAt, 0u);
}

}  // namespace
