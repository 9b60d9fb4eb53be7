#include "platform/palette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Colours as blue, green, red in ints, so that dithered values may stray
// outside 0..255 before they are matched.
struct Colour {
    int b = 0;
    int g = 0;
    int r = 0;
};

bool operator<(const Colour& x, const Colour& y) {
    if (x.r != y.r) return x.r < y.r;
    if (x.g != y.g) return x.g < y.g;
    return x.b < y.b;
}
bool operator==(const Colour& x, const Colour& y) { return x.r == y.r && x.g == y.g && x.b == y.b; }

Colour PixelAt(const PixelImage& image, size_t index) {
    const uint8_t* p = &image.bgra[index * 4];
    return {p[0], p[1], p[2]};
}

bool IsTransparent(const PixelImage& image, size_t index) { return image.bgra[index * 4 + 3] == 0; }

int DistanceSquared(const Colour& x, const Colour& y) {
    const int db = x.b - y.b, dg = x.g - y.g, dr = x.r - y.r;
    return db * db + dg * dg + dr * dr;
}

// The palette sorted by green, for a nearest-colour search that stops once
// the green difference alone exceeds the best match found.
struct PaletteSearch {
    std::vector<Colour> byGreen;
    std::vector<size_t> entry;  // the palette index of byGreen[k]
};

PaletteSearch IndexPalette(const std::vector<Colour>& palette) {
    PaletteSearch search;
    for (size_t k = 0; k < palette.size(); ++k) search.entry.push_back(k);
    std::stable_sort(search.entry.begin(), search.entry.end(),
                     [&palette](size_t a, size_t b) { return palette[a].g < palette[b].g; });
    for (const size_t k : search.entry) search.byGreen.push_back(palette[k]);
    return search;
}

// The entry nearest c in RGB distance; of equally near ones the lowest index,
// so that the answer depends on the palette alone.
size_t NearestEntry(const PaletteSearch& search, const Colour& c) {
    const std::vector<Colour>& sorted = search.byGreen;
    const size_t start = static_cast<size_t>(
        std::lower_bound(sorted.begin(), sorted.end(), c, [](const Colour& a, const Colour& b) { return a.g < b.g; }) -
        sorted.begin());
    int best = DistanceSquared(sorted[std::min(start, sorted.size() - 1)], c);
    size_t bestEntry = search.entry[std::min(start, sorted.size() - 1)];
    auto consider = [&](size_t k) {
        const int greenDifference = sorted[k].g - c.g;
        if (greenDifference * greenDifference > best) return false;
        const int d = DistanceSquared(sorted[k], c);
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

// ---- Wu's colour quantizer (X. Wu, "Efficient statistical computations for
// optimal color quantization", Graphics Gems II, 1991): cumulative moments
// over a 32x32x32 histogram of 5-bit channels, boxes cut where the summed
// variance drops most.

constexpr int kWuSide = 33;  // 32 cells per channel and a zero plane before them
constexpr size_t kWuCells = static_cast<size_t>(kWuSide) * kWuSide * kWuSide;

size_t WuIndex(int r, int g, int b) { return (static_cast<size_t>(r) * kWuSide + g) * kWuSide + b; }

struct WuMoments {
    std::vector<int64_t> weight, sumR, sumG, sumB;
    std::vector<double> sumSquares;
};

struct WuBox {
    int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0;  // lower bounds exclusive, upper inclusive
};

enum Axis { kRed, kGreen, kBlue };

WuMoments BuildMoments(const PixelImage& image) {
    WuMoments m;
    m.weight.assign(kWuCells, 0);
    m.sumR.assign(kWuCells, 0);
    m.sumG.assign(kWuCells, 0);
    m.sumB.assign(kWuCells, 0);
    m.sumSquares.assign(kWuCells, 0.0);
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < count; ++i) {
        if (IsTransparent(image, i)) continue;
        const Colour c = PixelAt(image, i);
        const size_t cell = WuIndex((c.r >> 3) + 1, (c.g >> 3) + 1, (c.b >> 3) + 1);
        m.weight[cell] += 1;
        m.sumR[cell] += c.r;
        m.sumG[cell] += c.g;
        m.sumB[cell] += c.b;
        m.sumSquares[cell] += static_cast<double>(c.r * c.r + c.g * c.g + c.b * c.b);
    }
    // Turn the histogram into moments summed from the origin, so that any
    // box's totals take eight lookups.
    for (int r = 1; r < kWuSide; ++r) {
        for (int g = 1; g < kWuSide; ++g) {
            for (int b = 1; b < kWuSide; ++b) {
                const size_t at = WuIndex(r, g, b);
                const size_t x = WuIndex(r - 1, g, b), y = WuIndex(r, g - 1, b), z = WuIndex(r, g, b - 1);
                const size_t xy = WuIndex(r - 1, g - 1, b), xz = WuIndex(r - 1, g, b - 1);
                const size_t yz = WuIndex(r, g - 1, b - 1), xyz = WuIndex(r - 1, g - 1, b - 1);
                auto accumulate = [&](auto& v) { v[at] += v[x] + v[y] + v[z] - v[xy] - v[xz] - v[yz] + v[xyz]; };
                accumulate(m.weight);
                accumulate(m.sumR);
                accumulate(m.sumG);
                accumulate(m.sumB);
                accumulate(m.sumSquares);
            }
        }
    }
    return m;
}

template <typename T>
T BoxTotal(const WuBox& c, const std::vector<T>& v) {
    return v[WuIndex(c.r1, c.g1, c.b1)] - v[WuIndex(c.r1, c.g1, c.b0)] - v[WuIndex(c.r1, c.g0, c.b1)] +
           v[WuIndex(c.r1, c.g0, c.b0)] - v[WuIndex(c.r0, c.g1, c.b1)] + v[WuIndex(c.r0, c.g1, c.b0)] +
           v[WuIndex(c.r0, c.g0, c.b1)] - v[WuIndex(c.r0, c.g0, c.b0)];
}

// The box with its upper bound on axis set to position (position = its
// lower bound gives zero).
WuBox Clipped(const WuBox& c, Axis axis, int position) {
    WuBox clipped = c;
    if (axis == kRed) clipped.r1 = position;
    if (axis == kGreen) clipped.g1 = position;
    if (axis == kBlue) clipped.b1 = position;
    return clipped;
}

int LowerBound(const WuBox& c, Axis axis) { return axis == kRed ? c.r0 : axis == kGreen ? c.g0 : c.b0; }
int UpperBound(const WuBox& c, Axis axis) { return axis == kRed ? c.r1 : axis == kGreen ? c.g1 : c.b1; }

struct WuTotals {
    double r = 0, g = 0, b = 0, w = 0;
};

WuTotals Totals(const WuBox& c, const WuMoments& m) {
    return {static_cast<double>(BoxTotal(c, m.sumR)), static_cast<double>(BoxTotal(c, m.sumG)),
            static_cast<double>(BoxTotal(c, m.sumB)), static_cast<double>(BoxTotal(c, m.weight))};
}

double Variance(const WuBox& c, const WuMoments& m) {
    const WuTotals t = Totals(c, m);
    if (t.w <= 0) return 0.0;
    return BoxTotal(c, m.sumSquares) - (t.r * t.r + t.g * t.g + t.b * t.b) / t.w;
}

// The best cut of box c along axis: the position where the two halves' sums
// of squared means are largest, or -1 when no cut leaves both halves filled.
double BestCut(const WuBox& c, Axis axis, const WuMoments& m, int* cut) {
    const WuTotals whole = Totals(c, m);
    double best = 0.0;
    *cut = -1;
    for (int position = LowerBound(c, axis) + 1; position < UpperBound(c, axis); ++position) {
        const WuTotals low = Totals(Clipped(c, axis, position), m);
        const WuTotals high = {whole.r - low.r, whole.g - low.g, whole.b - low.b, whole.w - low.w};
        if (low.w <= 0 || high.w <= 0) continue;
        const double score = (low.r * low.r + low.g * low.g + low.b * low.b) / low.w +
                             (high.r * high.r + high.g * high.g + high.b * high.b) / high.w;
        if (score > best) {
            best = score;
            *cut = position;
        }
    }
    return best;
}

bool CutBox(WuBox* box, WuBox* other, const WuMoments& m) {
    int cuts[3];
    double scores[3];
    for (int a = 0; a < 3; ++a) scores[a] = BestCut(*box, static_cast<Axis>(a), m, &cuts[a]);
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (scores[a] > scores[axis]) axis = a;
    if (cuts[axis] < 0) return false;
    *other = *box;
    if (axis == kRed) box->r1 = other->r0 = cuts[axis];
    if (axis == kGreen) box->g1 = other->g0 = cuts[axis];
    if (axis == kBlue) box->b1 = other->b0 = cuts[axis];
    return true;
}

std::vector<Colour> WuPalette(const PixelImage& image, size_t maxColours) {
    const WuMoments m = BuildMoments(image);
    std::vector<WuBox> boxes(1);
    boxes[0] = {0, kWuSide - 1, 0, kWuSide - 1, 0, kWuSide - 1};
    std::vector<double> variance(1, Variance(boxes[0], m));
    while (boxes.size() < maxColours) {
        const size_t next = static_cast<size_t>(std::max_element(variance.begin(), variance.end()) - variance.begin());
        if (variance[next] <= 0.0) break;
        WuBox other;
        if (!CutBox(&boxes[next], &other, m)) {
            variance[next] = 0.0;  // a single cell: cannot be split
            continue;
        }
        boxes.push_back(other);
        variance[next] = Variance(boxes[next], m);
        variance.push_back(Variance(other, m));
    }
    std::vector<Colour> palette;
    for (const WuBox& box : boxes) {
        const WuTotals t = Totals(box, m);
        if (t.w <= 0) continue;
        palette.push_back({static_cast<int>(t.b / t.w + 0.5), static_cast<int>(t.g / t.w + 0.5),
                           static_cast<int>(t.r / t.w + 0.5)});
    }
    return palette;
}

// ---- Refinement and matching.

// Lloyd's k-means steps from the Wu palette: each entry moves to the mean of
// the pixels nearest it, which the 5-bit histogram could only approximate.
constexpr int kRefinementPasses = 4;

void RefinePalette(const PixelImage& image, std::vector<Colour>* palette) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (int pass = 0; pass < kRefinementPasses; ++pass) {
        const PaletteSearch search = IndexPalette(*palette);
        std::vector<std::array<int64_t, 4>> sums(palette->size(), {0, 0, 0, 0});
        for (size_t i = 0; i < count; ++i) {
            if (IsTransparent(image, i)) continue;
            const Colour c = PixelAt(image, i);
            auto& s = sums[NearestEntry(search, c)];
            s[0] += c.b;
            s[1] += c.g;
            s[2] += c.r;
            s[3] += 1;
        }
        for (size_t k = 0; k < palette->size(); ++k) {
            const auto& s = sums[k];
            if (s[3] == 0) continue;  // no pixel chose it: keep the Wu colour
            (*palette)[k] = {static_cast<int>((s[0] * 2 + s[3]) / (s[3] * 2)),
                             static_cast<int>((s[1] * 2 + s[3]) / (s[3] * 2)),
                             static_cast<int>((s[2] * 2 + s[3]) / (s[3] * 2))};
        }
    }
}

// The distinct opaque colours in ascending order, or an empty list once there
// are more than maxColours of them.
std::vector<Colour> DistinctColours(const PixelImage& image, size_t maxColours) {
    std::vector<Colour> colours;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < count; ++i) {
        if (IsTransparent(image, i)) continue;
        const Colour c = PixelAt(image, i);
        const auto at = std::lower_bound(colours.begin(), colours.end(), c);
        if (at != colours.end() && *at == c) continue;
        if (colours.size() == maxColours) return {};
        colours.insert(at, c);
    }
    return colours;
}

// Wu cannot split one 5-bit cell, so a smooth picture with many colours per
// cell leaves entries over. They go to the colours farthest from their
// nearest entry, each distinct, the farthest first.
void FillSpareEntries(const PixelImage& image, size_t maxColours, std::vector<Colour>* palette) {
    if (palette->empty() || palette->size() >= maxColours) return;
    struct Miss {
        int distance;
        Colour colour;
    };
    std::vector<Miss> misses;
    const PaletteSearch search = IndexPalette(*palette);
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < count; ++i) {
        if (IsTransparent(image, i)) continue;
        const Colour c = PixelAt(image, i);
        const int d = DistanceSquared((*palette)[NearestEntry(search, c)], c);
        if (d > 0) misses.push_back({d, c});
    }
    std::stable_sort(misses.begin(), misses.end(), [](const Miss& a, const Miss& b) { return a.distance > b.distance; });
    for (const Miss& miss : misses) {
        if (palette->size() >= maxColours) break;
        if (std::find(palette->begin(), palette->end(), miss.colour) == palette->end()) palette->push_back(miss.colour);
    }
}

std::vector<Colour> ChoosePalette(const PixelImage& image, size_t maxColours) {
    std::vector<Colour> palette = DistinctColours(image, maxColours);
    if (!palette.empty()) return palette;
    palette = WuPalette(image, maxColours);
    FillSpareEntries(image, maxColours, &palette);
    RefinePalette(image, &palette);
    if (palette.empty()) palette.push_back({});  // nothing opaque: one black entry
    return palette;
}

int ClampByte(int v) { return std::clamp(v, 0, 255); }

// Nearest entries with Floyd-Steinberg error diffusion (7/16 right, 3/16
// below left, 5/16 below, 1/16 below right) among opaque pixels, left to
// right, top to bottom: after the light blur of viewing it brings the images
// closer to the 32-bit one at both depths (0.6 dB at 8 bits, 0.7 at 4 on the
// samples). Returns one palette index per pixel, top row first.
std::vector<uint8_t> MatchPixels(const PixelImage& image, const std::vector<Colour>& palette) {
    const size_t width = static_cast<size_t>(image.width);
    std::vector<uint8_t> indices(width * static_cast<size_t>(image.height));
    const PaletteSearch search = IndexPalette(palette);
    const uint8_t blackIndex = static_cast<uint8_t>(NearestEntry(search, Colour{}));
    // Errors of the current and the next row, one pixel of margin each side.
    std::vector<Colour> current(width + 2), below(width + 2);
    for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
        for (size_t x = 0; x < width; ++x) {
            const size_t i = y * width + x;
            if (IsTransparent(image, i)) {
                indices[i] = blackIndex;
                continue;
            }
            const Colour p = PixelAt(image, i);
            const Colour e = current[x + 1];
            const Colour wanted = {ClampByte(p.b + e.b / 16), ClampByte(p.g + e.g / 16), ClampByte(p.r + e.r / 16)};
            const size_t k = NearestEntry(search, wanted);
            indices[i] = static_cast<uint8_t>(k);
            const Colour error = {wanted.b - palette[k].b, wanted.g - palette[k].g, wanted.r - palette[k].r};
            auto spread = [&error](Colour* to, int share) {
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
        std::fill(below.begin(), below.end(), Colour{});
    }
    return indices;
}

void WriteBits(const std::vector<uint8_t>& indices, int32_t width, int32_t height, int bitsPerPixel, uint8_t* bits) {
    const size_t rowBytes = DibRowBytes(width, bitsPerPixel);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bits + static_cast<size_t>(height - 1 - y) * rowBytes;
        std::memset(row, 0, rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t index = indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (bitsPerPixel == 8) {
                row[x] = index;
            } else {
                row[x / 2] = static_cast<uint8_t>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
            }
        }
    }
}

}  // namespace

void ReduceToPalette(const PixelImage& image, int bitsPerPixel, uint8_t* colours, uint8_t* bits) {
    if ((bitsPerPixel != 8 && bitsPerPixel != 4) || colours == nullptr || bits == nullptr) return;
    if (!HoldsPixels(image)) return;

    const size_t entries = size_t{1} << bitsPerPixel;
    const std::vector<Colour> palette = ChoosePalette(image, entries);
    std::memset(colours, 0, entries * 4);
    for (size_t k = 0; k < palette.size(); ++k) {
        colours[k * 4 + 0] = static_cast<uint8_t>(palette[k].b);
        colours[k * 4 + 1] = static_cast<uint8_t>(palette[k].g);
        colours[k * 4 + 2] = static_cast<uint8_t>(palette[k].r);
    }
    WriteBits(MatchPixels(image, palette), image.width, image.height, bitsPerPixel, bits);
}
