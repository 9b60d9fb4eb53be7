#include "platform/threads.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

// taskset and cgroups narrow the mask; the count follows it, not the machine.
TEST(CountUsableProcessors, FollowsTheAffinityMask) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(CountUsableProcessors(), CPU_COUNT(&original));
    int first = 0;
    while (!CPU_ISSET(first, &original)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int narrowed = CountUsableProcessors();
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(narrowed, 1);
}

}  // namespace
