#include "platform/pixels/palette_match.h"

#include <algorithm>

namespace {

// The palette sorted by the sum of its channels, for a nearest-colour search
// that stops once that sum alone rules the rest out: by Cauchy-Schwarz, two
// colours whose sums differ by s lie at least s^2 / 3 apart (squared). In a
// photo the sum spreads wider than any one channel, so fewer entries are
// looked at.
constexpr int kMaxSum = 3 * 255;

int SumOf(const PaletteColour& c) { return c.r + c.g + c.b; }

int ClampByte(int v) { return std::clamp(v, 0, 255); }

}  // namespace

PaletteSearch IndexPalette(const std::vector<PaletteColour>& palette) {
    PaletteSearch search;
    search.palette = palette;
    for (size_t k = 0; k < palette.size(); ++k) search.entry.push_back(k);
    std::stable_sort(search.entry.begin(), search.entry.end(),
                     [&palette](size_t a, size_t b) { return SumOf(palette[a]) < SumOf(palette[b]); });
    for (const size_t k : search.entry) {
        search.bySum.push_back(palette[k]);
        search.sums.push_back(SumOf(palette[k]));
    }
    search.firstWithSum.resize(kMaxSum + 1);
    size_t at = 0;
    for (int sum = 0; sum <= kMaxSum; ++sum) {
        while (at < search.sums.size() && search.sums[at] < sum) ++at;
        search.firstWithSum[static_cast<size_t>(sum)] = static_cast<uint16_t>(at);
    }
    return search;
}

size_t NearestEntry(const PaletteSearch& search, const PaletteColour& c, size_t hint) {
    const std::vector<PaletteColour>& sorted = search.bySum;
    const int sum = SumOf(c);
    const size_t start = search.firstWithSum[static_cast<size_t>(std::clamp(sum, 0, kMaxSum))];
    size_t bestEntry = std::min(hint, search.palette.size() - 1);
    int best = ColourDistanceSquared(search.palette[bestEntry], c);
    auto consider = [&](size_t k) {
        const int sumDifference = search.sums[k] - sum;
        if (sumDifference * sumDifference > 3 * best) return false;
        const int d = ColourDistanceSquared(sorted[k], c);
        if (d < best || (d == best && search.entry[k] < bestEntry)) {
            best = d;
            bestEntry = search.entry[k];
        }
        return true;
    };
    for (size_t k = start; k < sorted.size(); ++k)
        if (!consider(k)) break;
    for (size_t k = start; k-- > 0;)
        if (!consider(k)) break;
    return bestEntry;
}

std::vector<uint8_t> MatchPixels(const PixelImage& image, const std::vector<PaletteColour>& palette) {
    const size_t width = static_cast<size_t>(image.width);
    std::vector<uint8_t> indices(width * static_cast<size_t>(image.height));
    const PaletteSearch search = IndexPalette(palette);
    const uint8_t blackIndex = static_cast<uint8_t>(NearestEntry(search, PaletteColour{}, 0));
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
            const size_t k = NearestEntry(search, wanted, previous);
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
