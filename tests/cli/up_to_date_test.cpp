/*
 * Checks when two file times, in nanoseconds, count as the same for a given step. Each row of the
 * table gives TimesAgree two times and a step and compares the answer with the expected one.
 */
#include "cli/up_to_date.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kSecond = 1000000000;

TEST(TimesAgree, CloserThanTheCoarserStep) {
    const struct {
        const char* label;
        int64_t a;
        int64_t b;
        // The bound is strict: with a step of one second, half a second apart agrees, but a whole
        // second does not. A step of 0 still tells 1 ns apart.
        int64_t step;
        bool agree;
    } kCases[] = {
        {"the same time", 5 * kSecond, 5 * kSecond, 1, true},
        {"a nanosecond apart on ext4", 5 * kSecond, 5 * kSecond + 1, 1, false},
        {"an older picture restored", 5 * kSecond, 3 * kSecond, 1, false},
        {"a second coarse, half a second apart", 5 * kSecond + kSecond / 2, 5 * kSecond, kSecond, true},
        {"a second coarse, either order", 5 * kSecond, 5 * kSecond + kSecond / 2, kSecond, true},
        {"a second coarse, a second and a half apart", 5 * kSecond, 6 * kSecond + kSecond / 2, kSecond, false},
        {"a second coarse, a whole second apart", 5 * kSecond, 6 * kSecond, kSecond, false},
        {"FAT rounds up to even seconds", 5 * kSecond + 1, 6 * kSecond, 2 * kSecond, true},
        {"NTFS cuts to 100 ns", 5 * kSecond + 199, 5 * kSecond + 100, 100, true},
        {"no step taken as none", 5 * kSecond, 5 * kSecond + 1, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TimesAgree(c.a, c.b, c.step), c.agree);
    }
}

}  // namespace
