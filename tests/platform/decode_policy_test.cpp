// The decode policy in both builds: the verdicts both backends ask for, on
// numbers, walks and small files made here: a regular file, the pixel limit
// at its edge, the scan limit, the end of the image before and while a file
// is decoded.
#include "platform/decode_policy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/scan_bombs.h"
#include "tests/support/test_files.h"

namespace {

// Takes the bytes by value, so the caller's stay whole. The size must not exceed the length, since
// resize would then add zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// The start of a baseline file up to its frame header, which claims
// width x height; no picture data follows.
std::vector<uint8_t> FrameHeaderOnly(int width, int height) {
    // The height's two bytes come before the width's, high byte first: 40000 goes in as 0x9C,
    // 0x40. A value above 65535 would lose its upper bits.
    const uint8_t bytes[] = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, static_cast<uint8_t>(height >> 8),
                             static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
                             static_cast<uint8_t>(width), 1, 1, 0x11, 0};
    return std::vector<uint8_t>(bytes, bytes + sizeof bytes);
}

MarkerWalk WalkOf(const std::vector<uint8_t>& bytes) {
    MarkerWalk walk;
    WalkMarkers(&walk, bytes.data(), bytes.size());
    return walk;
}

TEST(JudgePictureSize, RefusesOnlyPastThePixelLimit) {
    struct Case {
        int64_t width;
        int64_t height;
        DecodeFailure failure;
    };
    // The limit of 200,000,000 pixels is itself still accepted; one more row of 20000 is refused.
    // 65535 x 65535 is 4,294,836,225, more than a signed 32-bit number holds, so the sides are
    // 64-bit.
    const Case kCases[] = {
        {0, 0, DecodeFailure::kNone},
        {20000, 10000, DecodeFailure::kNone},  // kMaxPicturePixels exactly
        {20000, 10001, DecodeFailure::kTooLarge},
        {65535, 65535, DecodeFailure::kTooLarge},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(JudgePictureSize(c.width, c.height), c.failure);
    }
}

TEST(JudgeDecodeBytes, RefusesOnlyPastTheDecodeLimit) {
    EXPECT_EQ(JudgeDecodeBytes(0), DecodeFailure::kNone);
    // The limit itself is still accepted; refusal starts one byte later.
    EXPECT_EQ(JudgeDecodeBytes(kMaxDecodeBytes), DecodeFailure::kNone);
    EXPECT_EQ(JudgeDecodeBytes(kMaxDecodeBytes + 1), DecodeFailure::kTooLarge);
}

// The frame of 40000 x 40000 is cut off too, yet it is reported as too large: the size verdict
// wins over the missing end. With height 0 there are no pixels to count, so only the missing end
// remains. A file that does not start as a JPEG passes here, because the decoder decides about it.
TEST(JudgeWholeFile, RefusesHugeFramesTooManyScansAndFilesCutOff_LeavesOthersToTheDecoder) {
    const std::vector<uint8_t> atLimit = MakeRepeatedScans(33, 21, kMaxScans);
    const std::string cutOff = "the file ends before its end-of-image marker";
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        DecodeFailure failure;
        std::string why;  // for a file refused as unreadable
    };
    const Case kCases[] = {
        {"scans at the limit", atLimit, DecodeFailure::kNone, ""},
        {"a scan past it", MakeRepeatedScans(33, 21, kMaxScans + 1), DecodeFailure::kTooManyScans, ""},
        {"without its end", Cut(atLimit, atLimit.size() - 2), DecodeFailure::kUnreadable, cutOff},
        {"frame past the pixel limit", FrameHeaderOnly(40000, 40000), DecodeFailure::kTooLarge, ""},
        // Its height comes later (DNL): the decoder measures it.
        {"frame of height 0, cut off", FrameHeaderOnly(40000, 0), DecodeFailure::kUnreadable, cutOff},
        {"not a JPEG", {'B', 'M', 0, 0}, DecodeFailure::kNone, ""},
        {"empty", {}, DecodeFailure::kUnreadable, "empty file"},
    };
    TempFolder folder;
    const std::string path = Join(folder.path, "p.jpg");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // Each case overwrites the same file. The string is built from iterators, as the bytes
        // contain zeros at which a plain C string would stop.
        WriteText(path, std::string(c.bytes.begin(), c.bytes.end()));
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        MarkerWalk walk;
        EXPECT_EQ(JudgeWholeFile(file, &walk), c.failure);
        // Closed before the path is handed to the describing function and before the next case
        // rewrites the file.
        std::fclose(file);
        if (c.failure == DecodeFailure::kUnreadable) {
            EXPECT_EQ(DescribeUnreadableWholeFile(path.c_str()), c.why);
        }
    }
}

TEST(JudgeScans, RefusesOnceTheScanPastTheLimitBegins) {
    EXPECT_EQ(JudgeScans(WalkOf(MakeRepeatedScans(33, 21, kMaxScans))), DecodeFailure::kNone);
    EXPECT_EQ(JudgeScans(WalkOf(MakeRepeatedScans(33, 21, kMaxScans + 1))), DecodeFailure::kTooManyScans);
}

TEST(JudgeBytesPastLastScan, OnlyScanDataBehindTheLastScanDecodedIsRefused) {
    const std::vector<uint8_t> whole = MakeRepeatedScans(33, 21, 1);
    // Without its last two bytes, the end marker, the walk stops inside the data of the only scan.
    const MarkerWalk inScan = WalkOf(Cut(whole, whole.size() - 2));
    struct Case {
        const char* label;
        MarkerWalk walk;
        int32_t scansBegun;
        bool lastScanDecoded;
        DecodeFailure failure;
    };
    // Refusal takes all three: the walk still in scan data, the decoder having begun as many scans
    // as the walk has seen (1 of 1), and that scan decoded. Each later row breaks one of them.
    const Case kCases[] = {
        {"its scan decoded, still in its data", inScan, 1, true, DecodeFailure::kUnreadable},
        {"its scan not yet decoded", inScan, 1, false, DecodeFailure::kNone},
        {"the decoder behind the walk", inScan, 0, true, DecodeFailure::kNone},
        {"at the end of the image", WalkOf(whole), 1, true, DecodeFailure::kNone},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(JudgeBytesPastLastScan(c.walk, c.scansBegun, c.lastScanDecoded), c.failure);
    }
}

TEST(OpenPictureFile, RegularFilesOnly_EachRefusalWithItsFailure) {
    TempFolder folder;
    const std::string photo = Join(folder.path, "a.jpg");
    WriteText(photo, "bytes");
    struct Case {
        const char* label;
        const char* path;
        DecodeFailure failure;
    };
    // Declared before the table, which keeps only pointers into the strings.
    const std::string missing = Join(folder.path, "gone.jpg");
    const Case kCases[] = {
        {"regular file", photo.c_str(), DecodeFailure::kNone},
        {"missing", missing.c_str(), DecodeFailure::kNoSuchFile},
        {"folder", folder.path.c_str(), DecodeFailure::kNotRegularFile},
        {"no path", nullptr, DecodeFailure::kUnreadable},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // No row expects this value, so a failure left unset shows up as a mismatch.
        DecodeFailure failure = DecodeFailure::kAbandoned;
        FileFacts facts;
        FILE* file = OpenPictureFile(c.path, &failure, &facts);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(file != nullptr, c.failure == DecodeFailure::kNone);
        if (file != nullptr) std::fclose(file);
    }
    // No row above provokes these two, so the mapping from open problems is called directly.
    EXPECT_EQ(DecodeFailureOfOpen(FileProblem::kTooManyOpenFiles), DecodeFailure::kTooManyOpenFiles);
    EXPECT_EQ(DecodeFailureOfOpen(FileProblem::kOther), DecodeFailure::kUnreadable);
}

}  // namespace
