// Every path of the convolution that this processor runs against the scalar
// one: the same bytes for every tap count, weight, row count and row length,
// clamped sums included. A path the processor lacks is named and passed over.
#include "platform/pixels/convolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
    PlaceTapWindows(&taps, inputs);
    return taps;
}

std::vector<uint8_t> RandomBytes(std::mt19937* random, size_t size) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(byte(*random));
    return bytes;
}

// The paths after the scalar one that this processor runs.
std::vector<ConvolutionPath> VectorPaths() {
    std::vector<ConvolutionPath> paths;
    for (size_t k = 1; k < ConvolutionPaths().size(); ++k) {
        const ConvolutionPath& path = ConvolutionPaths()[k];
        if (path.runs()) {
            paths.push_back(path);
        } else {
            std::printf("this processor lacks %s: its path is not tested\n", path.name);
        }
    }
    return paths;
}

TEST(Convolution, RowsOfEveryPathMatchTheScalarOne) {
    std::mt19937 random(12345);
    const ConvolutionPath& scalar = ConvolutionPaths()[0];
    // 5 inputs: narrower than a window of 8 taps, which the scalar loop takes.
    for (const int32_t inputs : {5, 97}) {
        for (const int32_t maxCount : {1, 2, 3, 4, 8, 17, 64}) {
            for (const int32_t rows : {1, 2, 5}) {
                SCOPED_TRACE(testing::Message() << inputs << " inputs, " << maxCount << " taps, " << rows << " rows");
                const int32_t outputs = 41;
                // Outputs 3 to 37: an odd count, as the vector loops take them two at a time.
                const int32_t x0 = 3, x1 = outputs - 3;
                const size_t inStride = static_cast<size_t>(inputs) * 4 + 8, outStride = outputs * 4 + 12;
                const std::vector<uint8_t> picture = RandomBytes(&random, inStride * static_cast<size_t>(rows));
                const AxisTaps taps = RandomTaps(&random, outputs, inputs, std::min(maxCount, inputs));
                std::vector<uint8_t> expected(outStride * static_cast<size_t>(rows), 7);
                scalar.rows(picture.data(), inStride, rows, taps, x0, x1, expected.data(), outStride);
                for (const ConvolutionPath& path : VectorPaths()) {
                    std::vector<uint8_t> got(expected.size(), 7);
                    path.rows(picture.data(), inStride, rows, taps, x0, x1, got.data(), outStride);
                    EXPECT_EQ(got, expected) << path.name;
                }
            }
        }
    }
}

TEST(Convolution, ColumnsOfEveryPathMatchTheScalarOne) {
    std::mt19937 random(54321);
    const ConvolutionPath& scalar = ConvolutionPaths()[0];
    for (const int32_t maxCount : {1, 2, 5, 16, 33}) {
        for (const size_t bytes : {size_t{4}, size_t{16}, size_t{60}, size_t{1024}}) {
            SCOPED_TRACE(testing::Message() << maxCount << " taps, " << bytes << " bytes");
            const int32_t rows = 70;
            const size_t stride = bytes + 12;
            const std::vector<uint8_t> picture = RandomBytes(&random, stride * rows);
            const AxisTaps taps = RandomTaps(&random, 9, rows, maxCount);
            for (size_t j = 0; j < taps.first.size(); ++j) {
                const uint8_t* in = &picture[static_cast<size_t>(taps.first[j]) * stride];
                std::vector<uint8_t> expected(bytes, 7);
                scalar.columns(in, stride, taps, j, bytes, expected.data());
                for (const ConvolutionPath& path : VectorPaths()) {
                    std::vector<uint8_t> got(bytes, 7);
                    path.columns(in, stride, taps, j, bytes, got.data());
                    ASSERT_EQ(got, expected) << path.name << ", output " << j;
                }
            }
        }
    }
}

TEST(Convolution, FastestPathIsTheLastThisProcessorRuns) {
    const std::vector<ConvolutionPath>& paths = ConvolutionPaths();
    size_t last = paths.size() - 1;
    while (last > 0 && !paths[last].runs()) --last;
    EXPECT_STREQ(FastestConvolutionPath().name, paths[last].name);
}

}  // namespace
