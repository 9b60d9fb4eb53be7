// FILETIME and the times the seams hand over (nanoseconds since 1970): one
// conversion for the listing, the files' facts and the icons' times.
#pragma once

#include <windows.h>

#include <cstdint>

// FILETIME counts 100 ns from 1601; 11644473600 s separate 1601 from 1970.
constexpr int64_t kFileTimeStepNanoseconds = 100;
constexpr int64_t kFileTimeTicksTo1970 = 11644473600LL * 10000000;

// Clamped to what 64 bits of nanoseconds hold (to 2262), as the POSIX
// build's: a later time wrapped round would be another time at every read.
inline int64_t FileTimeToUnixNanoseconds(const FILETIME& time) {
    const int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const int64_t since1970 = ticks - kFileTimeTicksTo1970;
    constexpr int64_t kMostTicks = INT64_MAX / kFileTimeStepNanoseconds;
    return since1970 > kMostTicks ? INT64_MAX : since1970 * kFileTimeStepNanoseconds;
}
