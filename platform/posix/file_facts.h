// A file's facts (platform/paths.h) as one stat or fstat gives them: the
// one reading of struct stat that the listing's questions and the opening
// of a picture share.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "platform/paths.h"

inline FileFacts FactsOfStatus(const struct stat& info) {
    constexpr int64_t kNanosecondsPerSecond = 1000000000;
    FileFacts facts;
    facts.sizeBytes = static_cast<int64_t>(info.st_size);
    if (S_ISREG(info.st_mode)) {
        facts.modifiedNanoseconds =
            static_cast<int64_t>(info.st_mtim.tv_sec) * kNanosecondsPerSecond + info.st_mtim.tv_nsec;
    }
    return facts;
}
