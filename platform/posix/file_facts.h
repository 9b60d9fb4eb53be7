// A file's facts (platform/paths.h) as one stat or fstat gives them: the
// one reading of struct stat that the listing's questions and the opening
// of a picture share.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "platform/paths.h"

// Clamped to what 64 bits of nanoseconds hold (1677 to 2262): a later time
// wrapped round would read as 1901, another time at every read.
inline int64_t NanosecondsOf(const struct timespec& time) {
    constexpr int64_t kNanosecondsPerSecond = 1000000000;
    constexpr int64_t kMostSeconds = INT64_MAX / kNanosecondsPerSecond - 1;
    if (time.tv_sec > kMostSeconds) return INT64_MAX;
    if (time.tv_sec < -kMostSeconds) return INT64_MIN;
    return static_cast<int64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

inline FileFacts FactsOfStatus(const struct stat& info) {
    FileFacts facts;
    facts.sizeBytes = static_cast<int64_t>(info.st_size);
    if (S_ISREG(info.st_mode)) facts.modifiedNanoseconds = NanosecondsOf(info.st_mtim);
    return facts;
}
