#include "platform/pixels/convolution.h"

#include <algorithm>
#include <cstring>

#include "platform/pixels/vector_isa.h"

#if TILEMINT_HAS_SSE2
#include <emmintrin.h>
#endif
#if TILEMINT_HAS_AVX2
#include <immintrin.h>
#endif

#if TILEMINT_HAS_AVX2
// For the steps of an inner loop, which GCC would sometimes call.
#define TILEMINT_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#endif

namespace {

constexpr int kChannels = 4;
constexpr int kLowBits = 12;  // of the split of a weight into two 16-bit parts
constexpr int32_t kLowMask = (1 << kLowBits) - 1;

// Where the words of a window step lie (AxisTaps): those of taps 2 and 3 (6
// and 7) after those of 0 and 1 (4 and 5), the high parts after the low, the
// second half after the first.
constexpr int kSecondPairWords = kWindowWords / 4;
constexpr int kHighWords = kWindowWords / 2;
constexpr int kSecondHalfWords = kChannels;

uint8_t RoundToByte(int32_t sum) {
    const int32_t value = (sum + kWeightOne / 2) >> kWeightBits;
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Two 16-bit parts in one word, the first in the low half.
int32_t PackPair(int32_t first, int32_t second) {
    return static_cast<int32_t>((static_cast<uint32_t>(second) & 0xFFFF) << 16 | (static_cast<uint32_t>(first) & 0xFFFF));
}

// The low and high parts of weights[k] and weights[k + 1] (0 past count) at
// lows[at] and highs[at].
void PairAt(const int32_t* weights, int32_t k, int32_t count, int32_t* lows, int32_t* highs, size_t at) {
    const int32_t first = k < count ? weights[k] : 0;
    const int32_t second = k + 1 < count ? weights[k + 1] : 0;
    lows[at] = PackPair(first & kLowMask, second & kLowMask);
    highs[at] = PackPair(first >> kLowBits, second >> kLowBits);
}

// The words of kWindowStep weights, laid out as AxisTaps says.
void PlaceWindowStep(const int32_t* weights, int32_t* words) {
    for (int half = 0; half < 2; ++half) {
        for (int pair = 0; pair < 2; ++pair) {
            int32_t* at = words + pair * kSecondPairWords + half * kSecondHalfWords;
            for (int c = 0; c < kChannels; ++c) PairAt(weights + 4 * half + 2 * pair, 0, 2, at, at + kHighWords, c);
        }
    }
}

void ConvolveRowScalar(const uint8_t* in, const AxisTaps& across, int32_t x0, int32_t x1, uint8_t* out) {
    for (int32_t x = x0; x < x1; ++x) {
        const size_t i = static_cast<size_t>(x);
        const uint8_t* pixels = in + static_cast<size_t>(across.first[i]) * kChannels;
        const int32_t* weights = &across.weights[i * static_cast<size_t>(across.stride)];
        int32_t sums[kChannels] = {};
        for (int32_t k = 0; k < across.count[i]; ++k) {
            for (int c = 0; c < kChannels; ++c) sums[c] += weights[k] * pixels[k * kChannels + c];
        }
        for (int c = 0; c < kChannels; ++c) out[i * kChannels + c] = RoundToByte(sums[c]);
    }
}

void ConvolveRowsScalar(const uint8_t* in, size_t inStride, int32_t rows, const AxisTaps& across, int32_t x0,
                        int32_t x1, uint8_t* out, size_t outStride) {
    for (int32_t r = 0; r < rows; ++r)
        ConvolveRowScalar(in + static_cast<size_t>(r) * inStride, across, x0, x1, out + static_cast<size_t>(r) * outStride);
}

void ConvolveColumnsScalar(const uint8_t* in, size_t stride, const AxisTaps& down, size_t j, size_t bytes,
                           uint8_t* out) {
    const int32_t* weights = &down.weights[j * static_cast<size_t>(down.stride)];
    for (size_t b = 0; b < bytes; ++b) {
        int32_t sum = 0;
        for (int32_t k = 0; k < down.count[j]; ++k) sum += weights[k] * in[static_cast<size_t>(k) * stride + b];
        out[b] = RoundToByte(sum);
    }
}

bool Always() { return true; }

#if TILEMINT_HAS_SSE2

// Sums in fixed point back to bytes, as RoundToByte does for each lane; the
// two saturating packs clamp to 0..255.
__m128i RoundSums(__m128i sums) {
    return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(kWeightOne / 2)), kWeightBits);
}

__m128i RoundToBytes(__m128i sums0, __m128i sums1, __m128i sums2, __m128i sums3) {
    const __m128i words0 = _mm_packs_epi32(RoundSums(sums0), RoundSums(sums1));
    const __m128i words1 = _mm_packs_epi32(RoundSums(sums2), RoundSums(sums3));
    return _mm_packus_epi16(words0, words1);
}

// Sum of values times weights from the split parts: high * 4096 + low, in
// wrapping 32-bit lanes, which hold the exact sum since it fits.
__m128i Combine(__m128i low, __m128i high) { return _mm_add_epi32(_mm_slli_epi32(high, kLowBits), low); }

// Four pixels as two pairs of 16-bit channels, each pixel's beside the
// next one's (b0 b1 g0 g1 r0 r1 a0 a1, then pixels 2 and 3), ready to meet a
// pair of weights in one multiply-add.
void SplitFour(__m128i pixels, __m128i* pair01, __m128i* pair23) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(pixels, zero), high = _mm_unpackhi_epi8(pixels, zero);
    *pair01 = _mm_unpacklo_epi16(low, _mm_srli_si128(low, 8));
    *pair23 = _mm_unpacklo_epi16(high, _mm_srli_si128(high, 8));
}

// Fixed-point sums of one pixel's four channels back to its bytes.
uint32_t RoundToPixel(__m128i sums) {
    const __m128i words = _mm_packs_epi32(RoundSums(sums), RoundSums(sums));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

void StorePixel(uint8_t* at, uint32_t pixel) { std::memcpy(at, &pixel, sizeof pixel); }

__m128i LoadWords(const int32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// One output pixel from its window, four input pixels a step: the first
// four of each eight meet the words of the first half of their step's, the
// last four those of the second.
__m128i WindowSums(const uint8_t* pixels, const int32_t* words, int32_t window) {
    __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
    for (int32_t k = 0; k < window; k += kWindowStep, words += kWindowWords) {
        for (int half = 0; half < 2; ++half) {
            __m128i pair01, pair23;
            SplitFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + (k + 4 * half) * kChannels)), &pair01,
                      &pair23);
            const int32_t* at = words + half * kSecondHalfWords;
            low = _mm_add_epi32(low, _mm_add_epi32(_mm_madd_epi16(pair01, LoadWords(at)),
                                                   _mm_madd_epi16(pair23, LoadWords(at + kSecondPairWords))));
            high = _mm_add_epi32(high, _mm_add_epi32(_mm_madd_epi16(pair01, LoadWords(at + kHighWords)),
                                                     _mm_madd_epi16(pair23, LoadWords(at + kHighWords + kSecondPairWords))));
        }
    }
    return Combine(low, high);
}

void ConvolveRowSse2(const uint8_t* in, const AxisTaps& across, int32_t x0, int32_t x1, uint8_t* out) {
    const size_t outputWords = static_cast<size_t>(across.window / kWindowStep * kWindowWords);
    for (int32_t x = x0; x < x1; ++x) {
        const size_t i = static_cast<size_t>(x);
        const __m128i sums = WindowSums(in + static_cast<size_t>(across.windowFirst[i]) * kChannels,
                                        &across.windowWords[i * outputWords], across.window);
        StorePixel(out + i * kChannels, RoundToPixel(sums));
    }
}

void ConvolveRowsSse2(const uint8_t* in, size_t inStride, int32_t rows, const AxisTaps& across, int32_t x0, int32_t x1,
                      uint8_t* out, size_t outStride) {
    if (across.window == 0) {
        ConvolveRowsScalar(in, inStride, rows, across, x0, x1, out, outStride);
        return;
    }
    for (int32_t r = 0; r < rows; ++r)
        ConvolveRowSse2(in + static_cast<size_t>(r) * inStride, across, x0, x1, out + static_cast<size_t>(r) * outStride);
}

// Sixteen bytes of a row at a time, two tap rows interleaved byte by byte;
// the last bytes that do not fill sixteen go the scalar way.
void ConvolveColumnsSse2(const uint8_t* in, size_t stride, const AxisTaps& down, size_t j, size_t bytes,
                         uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const int32_t count = down.count[j];
    const int32_t* lows = &down.lowPairs[j * static_cast<size_t>(down.pairStride)];
    const int32_t* highs = &down.highPairs[j * static_cast<size_t>(down.pairStride)];
    size_t b = 0;
    for (; b + 16 <= bytes; b += 16) {
        __m128i low[4] = {zero, zero, zero, zero}, high[4] = {zero, zero, zero, zero};
        for (int32_t k = 0; k < count; k += 2) {
            const uint8_t* row = in + static_cast<size_t>(k) * stride + b;
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
            const __m128i second =
                k + 1 < count ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + stride)) : zero;
            const __m128i lowWeights = _mm_set1_epi32(lows[k / 2]);
            const __m128i highWeights = _mm_set1_epi32(highs[k / 2]);
            const __m128i pairs[2] = {_mm_unpacklo_epi8(first, second), _mm_unpackhi_epi8(first, second)};
            for (int half = 0; half < 2; ++half) {
                const __m128i lanes[2] = {_mm_unpacklo_epi8(pairs[half], zero), _mm_unpackhi_epi8(pairs[half], zero)};
                for (int q = 0; q < 2; ++q) {
                    low[half * 2 + q] = _mm_add_epi32(low[half * 2 + q], _mm_madd_epi16(lanes[q], lowWeights));
                    high[half * 2 + q] = _mm_add_epi32(high[half * 2 + q], _mm_madd_epi16(lanes[q], highWeights));
                }
            }
        }
        const __m128i result = RoundToBytes(Combine(low[0], high[0]), Combine(low[1], high[1]),
                                            Combine(low[2], high[2]), Combine(low[3], high[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), result);
    }
    if (b < bytes) ConvolveColumnsScalar(in + b, stride, down, j, bytes - b, out + b);
}

#endif

#if TILEMINT_HAS_AVX2

// The SSE2 loops' arithmetic in both 128-bit halves at once: every
// instruction here works within each half.

TILEMINT_AVX2 __m256i Round256(__m256i sums) {
    return _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(kWeightOne / 2)), kWeightBits);
}

TILEMINT_AVX2 __m256i Combine256(__m256i low, __m256i high) {
    return _mm256_add_epi32(_mm256_slli_epi32(high, kLowBits), low);
}

// SplitFour's pairs in one byte shuffle each half: the channels of pixel
// first beside those of pixel first + 1 (first 0 or 2 of four), each byte
// widened by a zero (index -1).
TILEMINT_AVX2 __m256i PairShuffle(char first) {
    const char a = static_cast<char>(4 * first), b = static_cast<char>(4 * first + 4);
    const __m128i half = _mm_setr_epi8(a, -1, b, -1, static_cast<char>(a + 1), -1, static_cast<char>(b + 1), -1,
                                       static_cast<char>(a + 2), -1, static_cast<char>(b + 2), -1,
                                       static_cast<char>(a + 3), -1, static_cast<char>(b + 3), -1);
    return _mm256_broadcastsi128_si256(half);
}

// Ends a loop's sum where it is: GCC otherwise copies each sum that a loop
// adds to from one register to another at every step.
TILEMINT_AVX2 void Settle(__m256i* sum) { asm("" : "+x"(*sum)); }

TILEMINT_AVX2 __m256i LoadWords256(const int32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The sums of one step of a window, its eight pixels at pixels: four pixels
// in each half, which the step's words meet as they lie.
struct StepSums {
    __m256i low;
    __m256i high;
};

TILEMINT_AVX2 StepSums WindowStep(const uint8_t* pixels, const int32_t* words, __m256i pairs01, __m256i pairs23) {
    const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    const __m256i pair01 = _mm256_shuffle_epi8(eight, pairs01), pair23 = _mm256_shuffle_epi8(eight, pairs23);
    return {_mm256_add_epi32(_mm256_madd_epi16(pair01, LoadWords256(words)),
                             _mm256_madd_epi16(pair23, LoadWords256(words + kSecondPairWords))),
            _mm256_add_epi32(_mm256_madd_epi16(pair01, LoadWords256(words + kHighWords)),
                             _mm256_madd_epi16(pair23, LoadWords256(words + kHighWords + kSecondPairWords)))};
}

// One output pixel's sums from its window, step by step.
TILEMINT_AVX2_INLINE __m128i WindowSums256(const uint8_t* pixels, const int32_t* words, int32_t window, __m256i pairs01,
                                    __m256i pairs23) {
    StepSums sums = WindowStep(pixels, words, pairs01, pairs23);
    const uint8_t* end = pixels + window * kChannels;
    for (pixels += kWindowStep * kChannels; pixels < end; pixels += kWindowStep * kChannels) {
        words += kWindowWords;
        const StepSums step = WindowStep(pixels, words, pairs01, pairs23);
        sums.low = _mm256_add_epi32(sums.low, step.low);
        sums.high = _mm256_add_epi32(sums.high, step.high);
    }
    const __m256i both = Combine256(sums.low, sums.high);
    return _mm_add_epi32(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
}

// Two output pixels at a time, rounded and stored together.
TILEMINT_AVX2 void ConvolveRowAvx2(const uint8_t* in, const AxisTaps& across, int32_t x0, int32_t x1, uint8_t* out) {
    const __m256i pairs01 = PairShuffle(0), pairs23 = PairShuffle(2);
    const int32_t window = across.window;
    const size_t outputWords = static_cast<size_t>(window / kWindowStep * kWindowWords);
    const int32_t* firsts = across.windowFirst.data();
    const int32_t* words = &across.windowWords[static_cast<size_t>(x0) * outputWords];
    int32_t x = x0;
    for (; x + 2 <= x1; x += 2, words += 2 * outputWords) {
        const uint8_t* pixels = in + static_cast<size_t>(firsts[x]) * kChannels;
        const uint8_t* next = in + static_cast<size_t>(firsts[x + 1]) * kChannels;
        const __m128i bytes = RoundToBytes(WindowSums256(pixels, words, window, pairs01, pairs23),
                                           WindowSums256(next, words + outputWords, window, pairs01, pairs23),
                                           _mm_setzero_si128(), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<size_t>(x) * kChannels), bytes);
    }
    if (x < x1) {
        const uint8_t* pixels = in + static_cast<size_t>(firsts[x]) * kChannels;
        StorePixel(out + static_cast<size_t>(x) * kChannels,
                   RoundToPixel(WindowSums256(pixels, words, window, pairs01, pairs23)));
    }
}

TILEMINT_AVX2 void ConvolveRowsAvx2(const uint8_t* in, size_t inStride, int32_t rows, const AxisTaps& across,
                                    int32_t x0, int32_t x1, uint8_t* out, size_t outStride) {
    if (across.window == 0) {
        ConvolveRowsScalar(in, inStride, rows, across, x0, x1, out, outStride);
        return;
    }
    for (int32_t r = 0; r < rows; ++r)
        ConvolveRowAvx2(in + static_cast<size_t>(r) * inStride, across, x0, x1, out + static_cast<size_t>(r) * outStride);
}

// Sixteen bytes at at as 16-bit values.
TILEMINT_AVX2 __m256i Widened(const uint8_t* at) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// The sums of sixteen bytes of two tap rows, widened to 16 bits and
// interleaved, which puts bytes 0-3 and 8-11 in one vector, 4-7 and 12-15 in
// the other.
struct ColumnSums {
    __m256i lowA;
    __m256i highA;
    __m256i lowB;
    __m256i highB;
};

TILEMINT_AVX2 void AddTapPair(const uint8_t* first, const uint8_t* second, int32_t low, int32_t high, ColumnSums* sums) {
    const __m256i a = Widened(first), b = Widened(second);
    const __m256i lowWeights = _mm256_set1_epi32(low), highWeights = _mm256_set1_epi32(high);
    const __m256i pairsA = _mm256_unpacklo_epi16(a, b), pairsB = _mm256_unpackhi_epi16(a, b);
    sums->lowA = _mm256_add_epi32(sums->lowA, _mm256_madd_epi16(pairsA, lowWeights));
    sums->highA = _mm256_add_epi32(sums->highA, _mm256_madd_epi16(pairsA, highWeights));
    sums->lowB = _mm256_add_epi32(sums->lowB, _mm256_madd_epi16(pairsB, lowWeights));
    sums->highB = _mm256_add_epi32(sums->highB, _mm256_madd_epi16(pairsB, highWeights));
}

// Thirty-two bytes of a row at a time, as two sixteen; what is left, the
// SSE2 way. A last tap without a partner meets its own row again with a
// weight of zero.
TILEMINT_AVX2 void ConvolveColumnsAvx2(const uint8_t* in, size_t stride, const AxisTaps& down, size_t j, size_t bytes,
                                       uint8_t* out) {
    const int32_t count = down.count[j];
    const int32_t* lows = &down.lowPairs[j * static_cast<size_t>(down.pairStride)];
    const int32_t* highs = &down.highPairs[j * static_cast<size_t>(down.pairStride)];
    const int32_t pairs = count / 2;
    size_t b = 0;
    for (; b + 32 <= bytes; b += 32) {
        const __m256i zero = _mm256_setzero_si256();
        ColumnSums sums[2] = {{zero, zero, zero, zero}, {zero, zero, zero, zero}};
        const uint8_t* row = in + b;
        for (int32_t p = 0; p < pairs; ++p, row += 2 * stride) {
            AddTapPair(row, row + stride, lows[p], highs[p], &sums[0]);
            AddTapPair(row + 16, row + stride + 16, lows[p], highs[p], &sums[1]);
        }
        __m256i words[2];
        for (int half = 0; half < 2; ++half) {
            ColumnSums& sixteen = sums[half];
            Settle(&sixteen.lowA);
            Settle(&sixteen.highA);
            Settle(&sixteen.lowB);
            Settle(&sixteen.highB);
            if (count % 2 != 0) AddTapPair(row + 16 * half, row + 16 * half, lows[pairs], highs[pairs], &sixteen);
            words[half] = _mm256_packs_epi32(Round256(Combine256(sixteen.lowA, sixteen.highA)),
                                             Round256(Combine256(sixteen.lowB, sixteen.highB)));
        }
        // The packs leave bytes 0-7, 16-23, 8-15, 24-31.
        const __m256i result = _mm256_permute4x64_epi64(_mm256_packus_epi16(words[0], words[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b), result);
    }
    if (b < bytes) ConvolveColumnsSse2(in + b, stride, down, j, bytes - b, out + b);
}


#endif

}  // namespace

void PairTapWeights(AxisTaps* taps) {
    taps->pairStride = (taps->stride + 1) / 2;
    const size_t outputs = taps->first.size();
    taps->lowPairs.assign(outputs * static_cast<size_t>(taps->pairStride), 0);
    taps->highPairs.assign(outputs * static_cast<size_t>(taps->pairStride), 0);
    for (size_t i = 0; i < outputs; ++i) {
        const int32_t* weights = &taps->weights[i * static_cast<size_t>(taps->stride)];
        const int32_t count = taps->count[i];
        for (int32_t k = 0; k < count; k += 2) {
            PairAt(weights, k, count, taps->lowPairs.data(), taps->highPairs.data(),
                   i * static_cast<size_t>(taps->pairStride) + static_cast<size_t>(k / 2));
        }
    }
}

void PlaceTapWindows(AxisTaps* taps, int32_t inputs) {
    const size_t outputs = taps->first.size();
    const int32_t widest = outputs > 0 ? *std::max_element(taps->count.begin(), taps->count.end()) : 0;
    const int32_t window = (widest + kWindowStep - 1) / kWindowStep * kWindowStep;
    taps->window = window <= inputs ? window : 0;
    taps->windowFirst.assign(outputs, 0);
    const size_t outputWords = static_cast<size_t>(taps->window / kWindowStep * kWindowWords);
    taps->windowWords.assign(outputs * outputWords, 0);
    if (taps->window == 0) return;
    std::vector<int32_t> placed(static_cast<size_t>(taps->window));
    for (size_t i = 0; i < outputs; ++i) {
        const int32_t* weights = &taps->weights[i * static_cast<size_t>(taps->stride)];
        const int32_t count = taps->count[i];
        // The window starts at the first tap unless that would run it past
        // the input's end; the weights sit at their pixels' places in it.
        const int32_t start = std::min(taps->first[i], inputs - taps->window);
        taps->windowFirst[i] = start;
        std::fill(placed.begin(), placed.end(), 0);
        std::copy(weights, weights + count, placed.begin() + (taps->first[i] - start));
        int32_t* words = &taps->windowWords[i * outputWords];
        for (int32_t k = 0; k < taps->window; k += kWindowStep, words += kWindowWords)
            PlaceWindowStep(&placed[static_cast<size_t>(k)], words);
    }
}

const std::vector<ConvolutionPath>& ConvolutionPaths() {
    static const std::vector<ConvolutionPath> paths = {
        {"scalar", Always, ConvolveRowsScalar, ConvolveColumnsScalar},
#if TILEMINT_HAS_SSE2
        {"SSE2", Always, ConvolveRowsSse2, ConvolveColumnsSse2},
#endif
#if TILEMINT_HAS_AVX2
        {"AVX2", RunsAvx2, ConvolveRowsAvx2, ConvolveColumnsAvx2},
#endif
    };
    return paths;
}

const ConvolutionPath& FastestConvolutionPath() {
    static const ConvolutionPath& fastest = [] () -> const ConvolutionPath& {
        const std::vector<ConvolutionPath>& paths = ConvolutionPaths();
        for (size_t k = paths.size(); k-- > 1;)
            if (paths[k].runs()) return paths[k];
        return paths[0];
    }();
    return fastest;
}
