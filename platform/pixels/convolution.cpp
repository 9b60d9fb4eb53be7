#include "platform/pixels/convolution.h"

#include <algorithm>

#if TILEMINT_HAS_SSE2
#include <emmintrin.h>

#include <cstring>
#endif

namespace {

constexpr int kChannels = 4;
constexpr int kLowBits = 12;  // of the split of a weight into two 16-bit parts
constexpr int32_t kLowMask = (1 << kLowBits) - 1;

uint8_t RoundToByte(int32_t sum) {
    const int32_t value = (sum + kWeightOne / 2) >> kWeightBits;
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Two 16-bit parts in one word, the first in the low half.
int32_t PackPair(int32_t first, int32_t second) {
    return static_cast<int32_t>((static_cast<uint32_t>(second) & 0xFFFF) << 16 | (static_cast<uint32_t>(first) & 0xFFFF));
}

#if TILEMINT_HAS_SSE2

// Sums in fixed point back to bytes, as RoundToByte does for each lane; the
// two saturating packs clamp to 0..255.
__m128i RoundToBytes(__m128i sums0, __m128i sums1, __m128i sums2, __m128i sums3) {
    const __m128i half = _mm_set1_epi32(kWeightOne / 2);
    auto round = [&half](__m128i sums) { return _mm_srai_epi32(_mm_add_epi32(sums, half), kWeightBits); };
    const __m128i words0 = _mm_packs_epi32(round(sums0), round(sums1));
    const __m128i words1 = _mm_packs_epi32(round(sums2), round(sums3));
    return _mm_packus_epi16(words0, words1);
}

// Sum of values times weights from the split parts: high * 4096 + low, in
// wrapping 32-bit lanes, which hold the exact sum since it fits.
__m128i Combine(__m128i low, __m128i high) { return _mm_add_epi32(_mm_slli_epi32(high, kLowBits), low); }

int32_t LoadWord(const uint8_t* at) {
    int32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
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
            const int32_t first = weights[k];
            const int32_t second = k + 1 < count ? weights[k + 1] : 0;
            const size_t at = i * static_cast<size_t>(taps->pairStride) + static_cast<size_t>(k / 2);
            taps->lowPairs[at] = PackPair(first & kLowMask, second & kLowMask);
            taps->highPairs[at] = PackPair(first >> kLowBits, second >> kLowBits);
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

void ConvolveColumnsScalar(const uint8_t* in, size_t stride, const AxisTaps& down, size_t j, size_t bytes,
                           uint8_t* out) {
    const int32_t* weights = &down.weights[j * static_cast<size_t>(down.stride)];
    for (size_t b = 0; b < bytes; ++b) {
        int32_t sum = 0;
        for (int32_t k = 0; k < down.count[j]; ++k) sum += weights[k] * in[static_cast<size_t>(k) * stride + b];
        out[b] = RoundToByte(sum);
    }
}

#if TILEMINT_HAS_SSE2

// Two pixels' channels interleaved as 16-bit lanes (b0 b1 g0 g1 r0 r1 a0
// a1) meet a pair of weights with one multiply-add per part.
void ConvolveRowSse2(const uint8_t* in, const AxisTaps& across, int32_t x0, int32_t x1, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    for (int32_t x = x0; x < x1; ++x) {
        const size_t i = static_cast<size_t>(x);
        const uint8_t* pixels = in + static_cast<size_t>(across.first[i]) * kChannels;
        const int32_t* lows = &across.lowPairs[i * static_cast<size_t>(across.pairStride)];
        const int32_t* highs = &across.highPairs[i * static_cast<size_t>(across.pairStride)];
        const int32_t count = across.count[i];
        __m128i low = zero, high = zero;
        for (int32_t k = 0; k < count; k += 2) {
            const __m128i first = _mm_cvtsi32_si128(LoadWord(pixels + k * kChannels));
            const __m128i second = k + 1 < count ? _mm_cvtsi32_si128(LoadWord(pixels + (k + 1) * kChannels)) : zero;
            const __m128i lanes = _mm_unpacklo_epi8(_mm_unpacklo_epi8(first, second), zero);
            low = _mm_add_epi32(low, _mm_madd_epi16(lanes, _mm_set1_epi32(lows[k / 2])));
            high = _mm_add_epi32(high, _mm_madd_epi16(lanes, _mm_set1_epi32(highs[k / 2])));
        }
        const __m128i bytes = RoundToBytes(Combine(low, high), zero, zero, zero);
        const int32_t word = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + i * kChannels, &word, sizeof word);
    }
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

void ConvolveRow(const uint8_t* in, const AxisTaps& across, int32_t x0, int32_t x1, uint8_t* out) {
#if TILEMINT_HAS_SSE2
    ConvolveRowSse2(in, across, x0, x1, out);
#else
    ConvolveRowScalar(in, across, x0, x1, out);
#endif
}

void ConvolveColumns(const uint8_t* in, size_t stride, const AxisTaps& down, size_t j, size_t bytes, uint8_t* out) {
#if TILEMINT_HAS_SSE2
    ConvolveColumnsSse2(in, stride, down, j, bytes, out);
#else
    ConvolveColumnsScalar(in, stride, down, j, bytes, out);
#endif
}
