#include "platform/decode_policy.h"
#include "platform/paths.h"

#include <atomic>
#include <iterator>

namespace {

// Set by AbandonDecodes on whichever thread gives up the run; read by every
// decode at each step where it may still stop.
std::atomic<bool> decodesAbandoned{false};

// What each way an open fails makes of the decode.
constexpr DecodeFailure kOpenFailures[] = {
    DecodeFailure::kUnreadable,        // kNone: the open failed without saying why
    DecodeFailure::kNoSuchFile,        // kNoSuchFile
    DecodeFailure::kNotRegularFile,    // kNotRegularFile
    DecodeFailure::kTooManyOpenFiles,  // kTooManyOpenFiles
    DecodeFailure::kUnreadable,        // kFolderIsLink: an output folder's, never a picture's open
    DecodeFailure::kUnreadable,        // kChangedSinceJudged: a deletion's, never a picture's open
    DecodeFailure::kUnreadable,        // kOther
};
static_assert(std::size(kOpenFailures) == static_cast<size_t>(FileProblem::kOther) + 1, "one for every problem");

// What each end of a walk over the whole file makes of the decode.
constexpr DecodeFailure kWalkEndFailures[] = {
    DecodeFailure::kUnreadable,    // kGoing: the file ended first, cut off
    DecodeFailure::kNone,          // kEndOfImage
    DecodeFailure::kTooManyScans,  // kTooManyScans
    DecodeFailure::kNone,          // kNotJpeg: the decoder judges it
};
static_assert(std::size(kWalkEndFailures) == static_cast<size_t>(MarkerWalkEnd::kNotJpeg) + 1, "one for every end");

}  // namespace

DecodeFailure DecodeFailureOfOpen(FileProblem problem) { return kOpenFailures[static_cast<size_t>(problem)]; }

FILE* OpenPictureFile(const char* path, DecodeFailure* failure, FileFacts* facts) {
    *failure = DecodeFailure::kUnreadable;
    if (path == nullptr) return nullptr;
    FileError error;
    FILE* file = OpenRegularFile(path, &error, facts);
    *failure = file != nullptr ? DecodeFailure::kNone : DecodeFailureOfOpen(error.problem);
    return file;
}

DecodeFailure JudgePictureSize(int64_t width, int64_t height) {
    return width * height > kMaxPicturePixels ? DecodeFailure::kTooLarge : DecodeFailure::kNone;
}

DecodeFailure JudgeDecodeBytes(size_t neededBytes) {
    return neededBytes > kMaxDecodeBytes ? DecodeFailure::kTooLarge : DecodeFailure::kNone;
}

DecodeFailure JudgeScans(const MarkerWalk& walk) {
    return walk.end == MarkerWalkEnd::kTooManyScans ? DecodeFailure::kTooManyScans : DecodeFailure::kNone;
}

DecodeFailure JudgeWholeFile(FILE* file, MarkerWalk* walk) {
    *walk = MarkerWalk{};
    uint8_t block[65536];
    for (size_t count; walk->end == MarkerWalkEnd::kGoing && (count = fread(block, 1, sizeof block, file)) > 0;) {
        WalkMarkers(walk, block, count);
        // A height of 0 is given later (DNL) and judged after decoding.
        if (walk->frameSeen && JudgePictureSize(walk->width, walk->height) != DecodeFailure::kNone) {
            return DecodeFailure::kTooLarge;
        }
    }
    return kWalkEndFailures[static_cast<size_t>(walk->end)];
}

const char* DescribeUnreadableWholeFile(const char* path) {
    return FileSizeBytes(path) == 0 ? "empty file" : "the file ends before its end-of-image marker";
}

DecodeFailure JudgeBytesPastLastScan(const MarkerWalk& walk, int32_t scansBegun, bool lastScanDecoded) {
    const bool past = InScanData(walk) && walk.scans == scansBegun && lastScanDecoded;
    return past ? DecodeFailure::kUnreadable : DecodeFailure::kNone;
}

void AbandonDecodes() { decodesAbandoned.store(true); }

DecodeFailure JudgeAbandoned() {
    return decodesAbandoned.load() ? DecodeFailure::kAbandoned : DecodeFailure::kNone;
}
