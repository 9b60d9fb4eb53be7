// What one decode of the portable JPEG decoder owns, shared by its files: the
// decompressor and its error and progress records (jpeg_decoder.cpp), the
// source's walk and marker buffer (jpeg_source.cpp), the plan's estimate
// (decode_plan.cpp). Outside any frame that libjpeg's errors jump out of, so
// that a jump leaves nothing that needed destroying.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <memory>
#include <vector>

#include "platform/decode_policy.h"
#include "platform/jpeg_markers.h"
#include "platform/imaging_libjpeg/colour_profile.h"
#include "platform/imaging_libjpeg/jpeg_decoder.h"

// An APP1 or APP2 marker holds at most this much after its length.
constexpr size_t kMaxMarkerBytes = 65533;

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to RunDecode.
struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg hands back its address
    std::jmp_buf exit;
};

// The decompressor itself (jpeg, errors) may serve one decode after another:
// libjpeg frees a picture's memory when the picture is done and keeps its
// source and marker reader for the next.
struct DecodeState {
    jpeg_decompress_struct jpeg;
    JpegErrors errors;
    jpeg_progress_mgr progress;  // called between scans and rows
    boolean (*fill)(j_decompress_ptr) = nullptr;  // the source's own, which the walking fill calls
    MarkerWalk walk;  // over the bytes the source has read
    bool created = false;  // jpeg has been made, and is set up as RunDecode sets it up
    bool upright = false;
    bool manageColour = false;
    bool headerRead = false;  // APP1 and APP2 markers after the header no longer count
    bool exifSeen = false;
    int orientation = 1;
    ProfileChunks profileChunks;   // the header's ICC profile
    std::vector<uint8_t> profile;  // made of them once the header is read; kept only when colour is managed
    ProfileProblem profileProblem = ProfileProblem::kNone;  // why it was ignored
    char keptProfile[kProfileDescriptionBytes] = {};  // unmanaged: the description of a profile left as stored
    uint8_t marker[kMaxMarkerBytes];
    size_t neededBytes = 0;  // the header's estimate
    size_t reservedBytes = 0;
    DecodeFailure failure = DecodeFailure::kUnreadable;
    char message[JMSG_LENGTH_MAX] = {};  // libjpeg's words for the error or warning that ended the decode
    std::unique_ptr<DecodedPicture> decoded;

    // A thread's decompressor lives as long as the thread; this frees it then.
    ~DecodeState() {
        if (created) jpeg_destroy_decompress(&jpeg);
    }
};

// Leaves the decode through libjpeg's error path, its failure as it stands.
[[noreturn]] void LeaveDecode(DecodeState* state);
// Leaves the decode through libjpeg's error path with verdict (the decode
// policy's) as its reason, unless the verdict is kNone.
void FollowVerdict(DecodeState* state, DecodeFailure verdict);
