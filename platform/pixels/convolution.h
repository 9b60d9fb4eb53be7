// The inner loops of the bicubic resampler, in fixed point: the output rows
// of the horizontal pass and one output row of the vertical pass. Each comes
// as a plain scalar loop, as an SSE2 loop (every x86-64) and as an AVX2 loop
// that the processor is asked for when the program runs; all give the same
// bytes, and the tests hold each path the processor runs to the scalar one.
// Pure arithmetic on buffers of blue, green, red, alpha bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Weights have 20 fraction bits: normalised by a total of at least 1/2, 255
// times the sum of their magnitudes stays inside 32-bit sums.
constexpr int kWeightBits = 20;
constexpr int32_t kWeightOne = int32_t{1} << kWeightBits;

// The horizontal pass's vector loops read input pixels eight at a time.
constexpr int32_t kWindowStep = 8;

// The taps of every output pixel of one axis: output i reads the input
// pixels first[i] .. first[i] + count[i] - 1 with the weights at
// weights[i * stride ...], which sum to exactly kWeightOne. The vector loops
// read the weights of taps k and k + 1 as the two 16-bit halves of one word,
// split as weight = high * 4096 + low (low 0 to 4095). The vertical pass's
// are lowPairs and highPairs, pairStride such words for each output pixel
// (made by PairTapWeights). The horizontal pass reads whole windows of
// window pixels (a multiple of kWindowStep) from windowFirst[i], which lie
// inside the input, with the weights moved to their place in it and zeros
// around them; window is 0 where the input is narrower than a window, and
// the scalar loop does the pass (made by PlaceTapWindows). Its words,
// windowWords, come kWindowStep taps at a time, each pair four times over
// so that a multiply-add reads them as they lie: the low parts of taps 0
// and 1, then of 4 and 5; of 2 and 3, then of 6 and 7; then the same of the
// high parts (kWindowWords words; window / kWindowStep such an output).
// Each axis is read by one of the passes only, and has only that pass's
// words.
constexpr int32_t kWindowWords = 4 * kWindowStep;
struct AxisTaps {
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<int32_t> weights;
    int32_t stride = 0;
    std::vector<int32_t> lowPairs;
    std::vector<int32_t> highPairs;
    int32_t pairStride = 0;
    std::vector<int32_t> windowFirst;
    std::vector<int32_t> windowWords;
    int32_t window = 0;
};

// Fills the pairs of taps, for the vertical pass.
void PairTapWeights(AxisTaps* taps);

// Fills the windows of taps over an input of inputs pixels, for the
// horizontal pass.
void PlaceTapWindows(AxisTaps* taps, int32_t inputs);

// One way of running the two passes. Horizontal: output pixels x0 .. x1 - 1
// of rows rows, from the input rows at in (inStride bytes apart), written at
// out + 4 * x (outStride bytes apart). Vertical: bytes channel values of
// output row j, from the rows of its taps; in is the row of its first tap,
// and rows lie stride bytes apart.
using ConvolveRowsFn = void (*)(const uint8_t* in, size_t inStride, int32_t rows, const AxisTaps& across, int32_t x0,
                                int32_t x1, uint8_t* out, size_t outStride);
using ConvolveColumnsFn = void (*)(const uint8_t* in, size_t stride, const AxisTaps& down, size_t j, size_t bytes,
                                   uint8_t* out);

struct ConvolutionPath {
    const char* name;
    bool (*runs)();  // whether this processor runs it
    ConvolveRowsFn rows;
    ConvolveColumnsFn columns;
};

// Every path this build has, the scalar one first and the fastest last.
const std::vector<ConvolutionPath>& ConvolutionPaths();

// The fastest path this processor runs, chosen on first use.
const ConvolutionPath& FastestConvolutionPath();
