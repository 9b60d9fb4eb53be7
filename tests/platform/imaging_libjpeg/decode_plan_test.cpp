// The portable decoder's plan: the DCT scale keeps the smaller side at 512
// pixels or more, the coarsest such of 1/8, 1/4 and 1/2.
#include "platform/imaging_libjpeg/decode_plan.h"

#include <gtest/gtest.h>

namespace {

TEST(ChooseShrink, CoarsestScaleThatKeepsTheSmallerSideAt512) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t shrink;
    };
    const Case kCases[] = {
        {8192, 4096, 8},  // 512 at 1/8
        {8192, 4095, 4},
        {4000, 3000, 4},
        {3000, 4000, 4},  // either side may be the smaller
        {1024, 1024, 2},
        {1023, 2000, 1},
        {64, 48, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(ChooseShrink(c.width, c.height), c.shrink);
    }
}

}  // namespace
