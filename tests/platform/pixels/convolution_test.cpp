// The vector loops of the convolution against their scalar twins: the same
// bytes for every tap count, weight and row length, clamped sums included.
#include "platform/pixels/convolution.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Taps of outputs output pixels over an input of inputs pixels: counts from
// 1 to maxCount, weights anywhere in the range the resampler makes, so that
// some sums fall below 0 or above 255 and are clamped.
AxisTaps RandomTaps(std::mt19937* random, int32_t outputs, int32_t inputs, int32_t maxCount) {
    std::uniform_int_distribution<int32_t> count(1, maxCount);
    std::uniform_int_distribution<int32_t> weight(-kWeightOne / 4, kWeightOne);
    AxisTaps taps;
    taps.stride = maxCount;
    for (int32_t i = 0; i < outputs; ++i) {
        const int32_t n = count(*random);
        taps.count.push_back(n);
        taps.first.push_back(std::uniform_int_distribution<int32_t>(0, inputs - n)(*random));
        for (int32_t k = 0; k < maxCount; ++k) taps.weights.push_back(k < n ? weight(*random) / maxCount : 0);
    }
    PairTapWeights(&taps);
    return taps;
}

std::vector<uint8_t> RandomBytes(std::mt19937* random, size_t size) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(byte(*random));
    return bytes;
}

#if TILEMINT_HAS_SSE2

TEST(Convolution, Sse2RowsMatchTheScalarTwin) {
    std::mt19937 random(12345);
    for (const int32_t maxCount : {1, 2, 3, 8, 17, 64}) {
        SCOPED_TRACE(maxCount);
        const int32_t inputs = 97, outputs = 41;
        const std::vector<uint8_t> row = RandomBytes(&random, static_cast<size_t>(inputs) * 4);
        const AxisTaps taps = RandomTaps(&random, outputs, inputs, maxCount);
        std::vector<uint8_t> scalar(static_cast<size_t>(outputs) * 4, 7), vector = scalar;
        ConvolveRowScalar(row.data(), taps, 3, outputs - 2, scalar.data());
        ConvolveRowSse2(row.data(), taps, 3, outputs - 2, vector.data());
        EXPECT_EQ(vector, scalar);
    }
}

TEST(Convolution, Sse2ColumnsMatchTheScalarTwin) {
    std::mt19937 random(54321);
    for (const int32_t maxCount : {1, 2, 5, 16, 33}) {
        for (const size_t bytes : {size_t{4}, size_t{16}, size_t{60}, size_t{1024}}) {
            SCOPED_TRACE(testing::Message() << maxCount << " taps, " << bytes << " bytes");
            const int32_t rows = 70;
            const size_t stride = bytes + 12;
            const std::vector<uint8_t> picture = RandomBytes(&random, stride * rows);
            const AxisTaps taps = RandomTaps(&random, 9, rows, maxCount);
            for (size_t j = 0; j < taps.first.size(); ++j) {
                const uint8_t* in = &picture[static_cast<size_t>(taps.first[j]) * stride];
                std::vector<uint8_t> scalar(bytes, 7), vector = scalar;
                ConvolveColumnsScalar(in, stride, taps, j, bytes, scalar.data());
                ConvolveColumnsSse2(in, stride, taps, j, bytes, vector.data());
                ASSERT_EQ(vector, scalar) << j;
            }
        }
    }
}

#endif

}  // namespace
