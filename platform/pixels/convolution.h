// The inner loops of the bicubic resampler, in fixed point: one output row of
// the horizontal pass and one of the vertical pass. Each comes as a plain
// scalar loop and, where the processor has SSE2 (every x86-64), as a vector
// loop that gives the same bytes; the resampler runs the vector loop where
// there is one, and the tests hold it to the scalar twin. Pure arithmetic on
// buffers of blue, green, red, alpha bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Weights have 20 fraction bits: normalised by a total of at least 1/2, 255
// times the sum of their magnitudes stays inside 32-bit sums.
constexpr int kWeightBits = 20;
constexpr int32_t kWeightOne = int32_t{1} << kWeightBits;

// The taps of every output pixel of one axis: output i reads the input
// pixels first[i] .. first[i] + count[i] - 1 with the weights at
// weights[i * stride ...], which sum to exactly kWeightOne. The vector loops
// read the weights of taps k and k + 1 as the two 16-bit halves of one word,
// split as weight = high * 4096 + low (low 0 to 4095): lowPairs and
// highPairs hold pairStride such words for each output pixel, made by
// PairTapWeights.
struct AxisTaps {
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<int32_t> weights;
    int32_t stride = 0;
    std::vector<int32_t> lowPairs;
    std::vector<int32_t> highPairs;
    int32_t pairStride = 0;
};

void PairTapWeights(AxisTaps* taps);

// Horizontal pass: output pixels x0 .. x1 - 1 of one row, from the input row
// in, written at out + 4 * x.
void ConvolveRowScalar(const uint8_t* in, const AxisTaps& across, int32_t x0, int32_t x1, uint8_t* out);

// Vertical pass: bytes channel values of output row j, from the rows of its
// taps; in is the row of its first tap, and rows lie stride bytes apart.
void ConvolveColumnsScalar(const uint8_t* in, size_t stride, const AxisTaps& down, size_t j, size_t bytes,
                           uint8_t* out);

#if defined(__SSE2__)
#define TILEMINT_HAS_SSE2 1
void ConvolveRowSse2(const uint8_t* in, const AxisTaps& across, int32_t x0, int32_t x1, uint8_t* out);
void ConvolveColumnsSse2(const uint8_t* in, size_t stride, const AxisTaps& down, size_t j, size_t bytes,
                         uint8_t* out);
#endif

// The fastest of the two.
void ConvolveRow(const uint8_t* in, const AxisTaps& across, int32_t x0, int32_t x1, uint8_t* out);
void ConvolveColumns(const uint8_t* in, size_t stride, const AxisTaps& down, size_t j, size_t bytes, uint8_t* out);
