#include "platform/pixels/palette_match.h"

#include <algorithm>
#include <cstdint>

#if TILEMINT_HAS_SSE2
#include <emmintrin.h>
#endif
#if TILEMINT_HAS_AVX2
#include <immintrin.h>
#endif

namespace {

// The palette sorted by the sum of its channels, for a nearest-colour search
// that stops once that sum alone rules the rest out: by Cauchy-Schwarz, two
// colours whose sums differ by s lie at least s^2 / 3 apart (squared). In a
// photo the sum spreads wider than any one channel, so fewer entries are
// looked at.
constexpr int kMaxSum = 3 * 255;

// The margins' entries: a colour no asked one comes near, and sums beyond
// any colour's, so that the search stops on reaching them. Their squared
// distances, and those of the stop test, stay inside 32 bits.
constexpr int16_t kFarChannel = 8191;
constexpr int32_t kFarSum = 30000;

int SumOf(const PaletteColour& c) { return c.r + c.g + c.b; }

#if TILEMINT_HAS_SSE2
// Two 16-bit values in one word, the first in the low half.
int32_t PairOf(int first, int second) {
    return static_cast<int32_t>((static_cast<uint32_t>(second) & 0xFFFF) << 16 | (static_cast<uint32_t>(first) & 0xFFFF));
}
#endif

#if TILEMINT_HAS_AVX2

bool UsesAvx2Search() {
    static const bool avx2 = RunsAvx2();
    return avx2;
}

// The look at every entry ranks each by one number that orders the entries
// as their distances from c do, and of equally near ones puts the lowest
// index first: |e - c|^2 less |c|^2, which is the same for every entry,
// is |e|^2 - 2 e.c; times 256, plus the index. e.c comes from two
// multiply-adds of the entry's channels times 16 and c's times 32, the
// factor 512 made inside them; for c's channels within -1023 to 1023 every
// value stays inside 16 and 32 bits.
constexpr int kEntryScale = 16;
constexpr int kColourScale = 32;
constexpr size_t kWholeBlock = 8;
constexpr int32_t kEntryMask = 0xFF;

void ScaleForWholeSearch(PaletteSearch* search) {
    const std::vector<PaletteColour>& palette = search->palette;
    const size_t padded = (palette.size() + kWholeBlock - 1) / kWholeBlock * kWholeBlock;
    for (size_t k = 0; k < padded; ++k) {
        const size_t entry = std::min(k, palette.size() - 1);
        const PaletteColour& c = palette[entry];
        search->scaledBlueGreen.push_back(PairOf(kEntryScale * c.b, kEntryScale * c.g));
        search->scaledRedZero.push_back(PairOf(kEntryScale * c.r, 0));
        search->lengthEntry.push_back((c.b * c.b + c.g * c.g + c.r * c.r) << 8 | static_cast<int32_t>(entry));
    }
}

#endif

int ClampByte(int v) { return std::clamp(v, 0, 255); }

void AppendSorted(PaletteSearch* search, const PaletteColour& c, int32_t sum, size_t entry) {
    search->blueGreen.push_back(static_cast<int16_t>(c.b));
    search->blueGreen.push_back(static_cast<int16_t>(c.g));
    search->redZero.push_back(static_cast<int16_t>(c.r));
    search->redZero.push_back(0);
    search->sums.push_back(sum);
    search->entry.push_back(static_cast<uint16_t>(entry));
}

void AppendMargin(PaletteSearch* search, int32_t sum) {
    for (size_t k = 0; k < kSearchMargin; ++k)
        AppendSorted(search, {kFarChannel, kFarChannel, kFarChannel}, sum, search->palette.size());
}

int DistanceAt(const PaletteSearch& search, size_t k, const PaletteColour& c) {
    const int db = search.blueGreen[2 * k] - c.b, dg = search.blueGreen[2 * k + 1] - c.g, dr = search.redZero[2 * k] - c.r;
    return db * db + dg * dg + dr * dr;
}

// The best entry so far and its squared distance; a sorted position is taken
// when it is nearer, or as near with a lower palette index.
struct Nearest {
    int distance = 0;
    size_t entry = 0;
};

void Consider(const PaletteSearch& search, size_t k, int distance, Nearest* best) {
    if (distance < best->distance || (distance == best->distance && search.entry[k] < best->entry)) {
        best->distance = distance;
        best->entry = search.entry[k];
    }
}

// Whether sorted position k is too far by its sum alone to be as near as best.
bool RuledOutBySum(const PaletteSearch& search, size_t k, int sum, const Nearest& best) {
    const int sumDifference = search.sums[k] - sum;
    return sumDifference * sumDifference > 3 * best.distance;
}

Nearest StartFrom(const PaletteSearch& search, const PaletteColour& c, size_t hint) {
    Nearest best;
    best.entry = std::min(hint, search.palette.size() - 1);
    best.distance = ColourDistanceSquared(search.palette[best.entry], c);
    return best;
}

// The squared distance from sorted position k to the nearest other entry,
// by the same search as a colour's.
int32_t ClearanceAt(const PaletteSearch& search, size_t k) {
    const PaletteColour c = {search.blueGreen[2 * k], search.blueGreen[2 * k + 1], search.redZero[2 * k]};
    const int sum = SumOf(c);
    Nearest best;
    best.distance = 3 * 256 * 256;  // beyond any two entries
    auto look = [&](size_t at) {
        if (at != k) Consider(search, at, DistanceAt(search, at, c), &best);
    };
    for (size_t at = k; !RuledOutBySum(search, at, sum, best); ++at) look(at);
    for (size_t at = k - 1; !RuledOutBySum(search, at, sum, best); --at) look(at);
    return best.distance;
}

// Whether best is nearest for certain: c lies nearer it than half its
// clearance, so every other entry is farther by the triangle inequality
// (|c - e| >= |h - e| - |c - h| > |c - h|). Squared: 4 |c - h|^2 < clearance.
// Worked out on first need: a small picture asks few entries.
bool Settled(PaletteSearch* search, const Nearest& best) {
    int32_t& clearance = search->clearance[best.entry];
    if (clearance < 0) clearance = ClearanceAt(*search, search->position[best.entry]);
    return 4 * best.distance < clearance;
}

// Where a search for c begins: its sum, the sorted position of the first
// entry with at least that sum, the hint's distance, and whether the hint
// is already certain.
struct SearchStart {
    int sum = 0;
    size_t start = 0;
    Nearest best;
    bool settled = false;
};

// Lays the palette out for the sorted search, on its first search: where
// the look at every entry runs, none is sorted.
void SortBySum(PaletteSearch* search) {
    const std::vector<PaletteColour>& palette = search->palette;
    // A counting sort by sum, which keeps equal sums in palette order and
    // leaves where each sum starts.
    std::vector<uint16_t> starts(kMaxSum + 2, 0);
    for (const PaletteColour& c : palette) ++starts[static_cast<size_t>(SumOf(c)) + 1];
    for (size_t sum = 1; sum < starts.size(); ++sum) starts[sum] = static_cast<uint16_t>(starts[sum] + starts[sum - 1]);
    search->firstWithSum.resize(kMaxSum + 1);
    for (size_t sum = 0; sum <= kMaxSum; ++sum)
        search->firstWithSum[sum] = static_cast<uint16_t>(kSearchMargin + starts[sum]);
    std::vector<size_t> order(palette.size());
    for (size_t k = 0; k < palette.size(); ++k) order[starts[static_cast<size_t>(SumOf(palette[k]))]++] = k;
    search->position.resize(palette.size());
    AppendMargin(search, -kFarSum);
    for (const size_t k : order) {
        search->position[k] = static_cast<uint16_t>(search->entry.size());
        AppendSorted(search, palette[k], SumOf(palette[k]), k);
    }
    AppendMargin(search, kFarSum);
    search->clearance.assign(palette.size(), -1);
}

SearchStart BeginSearch(PaletteSearch* search, const PaletteColour& c, size_t hint) {
    if (search->firstWithSum.empty()) SortBySum(search);
    SearchStart from;
    from.sum = SumOf(c);
    from.start = search->firstWithSum[static_cast<size_t>(std::clamp(from.sum, 0, kMaxSum))];
    from.best = StartFrom(*search, c, hint);
    from.settled = Settled(search, from.best);
    return from;
}

}  // namespace

PaletteSearch IndexPalette(const std::vector<PaletteColour>& palette) {
    PaletteSearch search;
    search.palette = palette;
#if TILEMINT_HAS_AVX2
    if (UsesAvx2Search()) ScaleForWholeSearch(&search);
#endif
    return search;
}

size_t NearestEntryScalar(PaletteSearch* searched, const PaletteColour& c, size_t hint) {
    const PaletteSearch& search = *searched;
    SearchStart from = BeginSearch(searched, c, hint);
    if (from.settled) return from.best.entry;
    Nearest& best = from.best;
    for (size_t k = from.start; !RuledOutBySum(search, k, from.sum, best); ++k)
        Consider(search, k, DistanceAt(search, k, c), &best);
    for (size_t k = from.start - 1; !RuledOutBySum(search, k, from.sum, best); --k)
        Consider(search, k, DistanceAt(search, k, c), &best);
    return best.entry;
}

#if TILEMINT_HAS_SSE2

namespace {

// The squared distances of sorted positions k .. k + 3 from c, one madd for
// blue and green and one for red.
__m128i DistancesOfFour(const PaletteSearch& search, size_t k, __m128i blueGreen, __m128i redZero) {
    const __m128i bg = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&search.blueGreen[2 * k])), blueGreen);
    const __m128i rz = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&search.redZero[2 * k])), redZero);
    return _mm_add_epi32(_mm_madd_epi16(bg, bg), _mm_madd_epi16(rz, rz));
}

// Positions k .. k + 3 against best: only those at most as far are taken
// one by one, which in a photo is seldom.
void ConsiderFour(const PaletteSearch& search, size_t k, __m128i blueGreen, __m128i redZero, Nearest* best) {
    const __m128i distances = DistancesOfFour(search, k, blueGreen, redZero);
    const int near = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(distances, _mm_set1_epi32(best->distance + 1))));
    if (near == 0) return;
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), distances);
    for (size_t lane = 0; lane < 4; ++lane)
        if (near & (1 << lane)) Consider(search, k + lane, lanes[lane], best);
}

}  // namespace

size_t NearestEntrySse2(PaletteSearch* searched, const PaletteColour& c, size_t hint) {
    const PaletteSearch& search = *searched;
    SearchStart from = BeginSearch(searched, c, hint);
    if (from.settled) return from.best.entry;
    Nearest& best = from.best;
    const __m128i blueGreen = _mm_set1_epi32(PairOf(c.b, c.g));
    const __m128i redZero = _mm_set1_epi32(PairOf(c.r, 0));
    // Up from start, each block tested by its lowest sum; down, by its highest.
    for (size_t k = from.start; !RuledOutBySum(search, k, from.sum, best); k += 4)
        ConsiderFour(search, k, blueGreen, redZero, &best);
    for (size_t k = from.start; !RuledOutBySum(search, k - 1, from.sum, best); k -= 4)
        ConsiderFour(search, k - 4, blueGreen, redZero, &best);
    return best.entry;
}

#endif

#if TILEMINT_HAS_AVX2

namespace {

TILEMINT_AVX2 inline __m256i Load8(const std::vector<int32_t>& from, size_t k) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&from[k]));
}

TILEMINT_AVX2 inline size_t LookAtEveryEntry(const PaletteSearch& search, const PaletteColour& c) {
    const __m256i blueGreen = _mm256_set1_epi32(PairOf(kColourScale * c.b, kColourScale * c.g));
    const __m256i redZero = _mm256_set1_epi32(PairOf(kColourScale * c.r, 0));
    auto rank = [&](size_t k) TILEMINT_AVX2 {
        const __m256i dot = _mm256_add_epi32(_mm256_madd_epi16(Load8(search.scaledBlueGreen, k), blueGreen),
                                             _mm256_madd_epi16(Load8(search.scaledRedZero, k), redZero));
        return _mm256_sub_epi32(Load8(search.lengthEntry, k), dot);
    };
    // Two blocks at a time into two minimums, which halves the chain of them.
    __m256i best = rank(0), other = best;
    size_t k = kWholeBlock;
    for (; k + kWholeBlock < search.lengthEntry.size(); k += 2 * kWholeBlock) {
        best = _mm256_min_epi32(best, rank(k));
        other = _mm256_min_epi32(other, rank(k + kWholeBlock));
    }
    if (k < search.lengthEntry.size()) best = _mm256_min_epi32(best, rank(k));
    best = _mm256_min_epi32(best, other);
    __m128i least = _mm_min_epi32(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
    least = _mm_min_epi32(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
    least = _mm_min_epi32(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<size_t>(_mm_cvtsi128_si32(least) & kEntryMask);
}

}  // namespace

TILEMINT_AVX2 size_t NearestEntryAvx2(const PaletteSearch& search, const PaletteColour& c) {
    return LookAtEveryEntry(search, c);
}

#endif

size_t NearestEntry(PaletteSearch* search, const PaletteColour& c, size_t hint) {
#if TILEMINT_HAS_AVX2
    if (UsesAvx2Search()) return LookAtEveryEntry(*search, c);
#endif
#if TILEMINT_HAS_SSE2
    return NearestEntrySse2(search, c, hint);
#else
    return NearestEntryScalar(search, c, hint);
#endif
}

namespace {

#if defined(__GNUC__)
#define TILEMINT_INLINE inline __attribute__((always_inline))
#else
#define TILEMINT_INLINE inline
#endif

// The dithering, with the search nearest(c, hint): made inline into the
// AVX2 function below, so that its search is inlined into the loop too.
template <typename Search>
TILEMINT_INLINE std::vector<uint8_t> Dither(const PixelImage& image, const std::vector<PaletteColour>& palette,
                                            Search nearest) {
    const size_t width = static_cast<size_t>(image.width);
    std::vector<uint8_t> indices(width * static_cast<size_t>(image.height));
    const uint8_t blackIndex = static_cast<uint8_t>(nearest(PaletteColour{}, 0));
    size_t previous = 0;  // the entry of the pixel before, the likeliest near
    // Errors of the current and the next row, one pixel of margin each side.
    std::vector<PaletteColour> current(width + 2), below(width + 2);
    for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
        for (size_t x = 0; x < width; ++x) {
            const size_t i = y * width + x;
            if (IsTransparentAt(image, i)) {
                indices[i] = blackIndex;
                continue;
            }
            const PaletteColour p = PaletteColourAt(image, i);
            const PaletteColour e = current[x + 1];
            const PaletteColour wanted = {ClampByte(p.b + e.b / 16), ClampByte(p.g + e.g / 16), ClampByte(p.r + e.r / 16)};
            const size_t k = nearest(wanted, previous);
            previous = k;
            indices[i] = static_cast<uint8_t>(k);
            const PaletteColour error = {wanted.b - palette[k].b, wanted.g - palette[k].g, wanted.r - palette[k].r};
            auto spread = [&error](PaletteColour* to, int share) {
                to->b += error.b * share;
                to->g += error.g * share;
                to->r += error.r * share;
            };
            spread(&current[x + 2], 7);
            spread(&below[x], 3);
            spread(&below[x + 1], 5);
            spread(&below[x + 2], 1);
        }
        current.swap(below);
        std::fill(below.begin(), below.end(), PaletteColour{});
    }
    return indices;
}

#if TILEMINT_HAS_AVX2

// The look at every entry as a search for Dither, inlined where it is called.
struct EveryEntry {
    const PaletteSearch* search;
    TILEMINT_AVX2 size_t operator()(const PaletteColour& c, size_t) const {
        return LookAtEveryEntry(*search, c);
    }
};

TILEMINT_AVX2 std::vector<uint8_t> DitherAvx2(const PixelImage& image, const std::vector<PaletteColour>& palette,
                                             const PaletteSearch& search) {
    return Dither(image, palette, EveryEntry{&search});
}

#endif

}  // namespace

std::vector<uint8_t> MatchPixels(const PixelImage& image, const std::vector<PaletteColour>& palette) {
    PaletteSearch search = IndexPalette(palette);
#if TILEMINT_HAS_AVX2
    if (UsesAvx2Search()) return DitherAvx2(image, palette, search);
#endif
    return Dither(image, palette, [&search](const PaletteColour& c, size_t hint) { return NearestEntry(&search, c, hint); });
}
