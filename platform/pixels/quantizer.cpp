#include "platform/pixels/palette.h"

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

bool operator==(const Colour& x, const Colour& y) { return x.r == y.r && x.g == y.g && x.b == y.b; }

Colour PixelAt(const PixelImage& image, size_t index) {
    const uint8_t* p = &image.bgra[index * 4];
    return {p[0], p[1], p[2]};
}

uint32_t Packed(const Colour& c) {
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b);
}
Colour Unpacked(uint32_t packed) {
    return {static_cast<int>(packed & 0xFF), static_cast<int>(packed >> 8 & 0xFF), static_cast<int>(packed >> 16)};
}

bool IsTransparent(const PixelImage& image, size_t index) { return image.bgra[index * 4 + 3] == 0; }

int DistanceSquared(const Colour& x, const Colour& y) {
    const int db = x.b - y.b, dg = x.g - y.g, dr = x.r - y.r;
    return db * db + dg * dg + dr * dr;
}

// The palette sorted by the sum of its channels, for a nearest-colour search
// that stops once that sum alone rules the rest out: by Cauchy-Schwarz, two
// colours whose sums differ by s lie at least s^2 / 3 apart (squared). In a
// photo the sum spreads wider than any one channel, so fewer entries are
// looked at.
constexpr int kMaxSum = 3 * 255;

int SumOf(const Colour& c) { return c.r + c.g + c.b; }

struct PaletteSearch {
    std::vector<Colour> bySum;
    std::vector<int> sums;      // SumOf(bySum[k])
    std::vector<size_t> entry;  // the palette index of bySum[k]
    std::vector<Colour> palette;
    // The first position in bySum whose sum is at least s, for every s from
    // 0 to kMaxSum: the search starts there without a binary search.
    std::vector<uint16_t> firstWithSum;
};

PaletteSearch IndexPalette(const std::vector<Colour>& palette) {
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

// The entry nearest c in RGB distance; of equally near ones the lowest index,
// so that the answer depends on the palette alone. hint, an entry that is
// likely near (a neighbour's, or the last pass's), only bounds the search
// from the start: every entry that could be as near is still looked at.
size_t NearestEntry(const PaletteSearch& search, const Colour& c, size_t hint) {
    const std::vector<Colour>& sorted = search.bySum;
    const int sum = SumOf(c);
    const size_t start = search.firstWithSum[static_cast<size_t>(std::clamp(sum, 0, kMaxSum))];
    size_t bestEntry = std::min(hint, search.palette.size() - 1);
    int best = DistanceSquared(search.palette[bestEntry], c);
    auto consider = [&](size_t k) {
        const int sumDifference = search.sums[k] - sum;
        if (sumDifference * sumDifference > 3 * best) return false;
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

// The most distinct colours a palette can take as they are.
constexpr size_t kMaxDistinctColours = 256;

constexpr int kWuSide = 33;  // 32 cells per channel and a zero plane before them

struct WuBox {
    int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0;  // lower bounds exclusive, upper inclusive
};

enum Axis { kRed, kGreen, kBlue };

void AddMoment(PaletteMoment* to, const PaletteMoment& from) {
    to->weight += from.weight;
    to->sumR += from.sumR;
    to->sumG += from.sumG;
    to->sumB += from.sumB;
    to->sumSquares += from.sumSquares;
}

size_t CellIndex(const PaletteMoments& m, int r, int g, int b) {
    return (static_cast<size_t>(r) * static_cast<size_t>(m.sides[kGreen]) + static_cast<size_t>(g)) *
               static_cast<size_t>(m.sides[kBlue]) +
           static_cast<size_t>(b);
}

// The 5-bit cell positions (1 to 32) of a colour.
void CellOf(const Colour& c, int* position) {
    position[kRed] = (c.r >> 3) + 1;
    position[kGreen] = (c.g >> 3) + 1;
    position[kBlue] = (c.b >> 3) + 1;
}

// The histogram of the opaque colours, then summed from the origin one axis
// at a time, so that any box's totals take eight lookups. The sums are of
// whole numbers, exact in any order.
void BuildMoments(const std::vector<uint32_t>& opaque, PaletteMoments* m) {
    bool occurs[3][kWuSide] = {};
    for (const uint32_t packed : opaque) {
        int position[3];
        CellOf(Unpacked(packed), position);
        for (int a = 0; a < 3; ++a) occurs[a][position[a]] = true;
    }
    for (int a = 0; a < 3; ++a) {
        int step = 0;
        for (int p = 0; p < kWuSide; ++p) {
            if (occurs[a][p]) ++step;
            m->step[a][p] = static_cast<uint8_t>(step);
        }
        m->sides[a] = step + 1;
    }
    m->cells.assign(static_cast<size_t>(m->sides[kRed]) * static_cast<size_t>(m->sides[kGreen]) *
                        static_cast<size_t>(m->sides[kBlue]),
                    PaletteMoment{});
    for (const uint32_t packed : opaque) {
        const Colour c = Unpacked(packed);
        int position[3];
        CellOf(c, position);
        PaletteMoment& cell =
            m->cells[CellIndex(*m, m->step[kRed][position[kRed]], m->step[kGreen][position[kGreen]],
                               m->step[kBlue][position[kBlue]])];
        cell.weight += 1;
        cell.sumR += c.r;
        cell.sumG += c.g;
        cell.sumB += c.b;
        cell.sumSquares += c.r * c.r + c.g * c.g + c.b * c.b;
    }
    // Along blue, then green, then red; the zero planes stay zero.
    const int sides[3] = {m->sides[kRed], m->sides[kGreen], m->sides[kBlue]};
    for (const Axis axis : {kBlue, kGreen, kRed}) {
        const size_t step = axis == kBlue ? 1 : axis == kGreen ? CellIndex(*m, 0, 1, 0) : CellIndex(*m, 1, 0, 0);
        for (int r = axis == kRed ? 1 : 0; r < sides[kRed]; ++r) {
            for (int g = axis == kGreen ? 1 : 0; g < sides[kGreen]; ++g) {
                for (int b = axis == kBlue ? 1 : 0; b < sides[kBlue]; ++b) {
                    const size_t at = CellIndex(*m, r, g, b);
                    AddMoment(&m->cells[at], m->cells[at - step]);
                }
            }
        }
    }
}

void AddScaled(PaletteMoment* to, const PaletteMoment& v, int sign) {
    to->weight += sign * v.weight;
    to->sumR += sign * v.sumR;
    to->sumG += sign * v.sumG;
    to->sumB += sign * v.sumB;
    to->sumSquares += sign * v.sumSquares;
}

int LowerBound(const WuBox& c, Axis axis) { return axis == kRed ? c.r0 : axis == kGreen ? c.g0 : c.b0; }
int UpperBound(const WuBox& c, Axis axis) { return axis == kRed ? c.r1 : axis == kGreen ? c.g1 : c.b1; }

// The four corners of box c's face across axis at position, with the signs
// that make a box's total the face at its upper bound less the face at its
// lower one. Each corner's position is taken to the table's step for it.
PaletteMoment Face(const WuBox& c, Axis axis, int position, const PaletteMoments& m) {
    const Axis first = axis == kRed ? kGreen : kRed;
    const Axis second = axis == kBlue ? kGreen : kBlue;
    const struct {
        int firstAt, secondAt, sign;
    } kCorners[] = {
        {UpperBound(c, first), UpperBound(c, second), 1},
        {UpperBound(c, first), LowerBound(c, second), -1},
        {LowerBound(c, first), UpperBound(c, second), -1},
        {LowerBound(c, first), LowerBound(c, second), 1},
    };
    PaletteMoment face;
    for (const auto& corner : kCorners) {
        int at[3];
        at[axis] = position;
        at[first] = corner.firstAt;
        at[second] = corner.secondAt;
        AddScaled(&face, m.cells[CellIndex(m, m.step[kRed][at[kRed]], m.step[kGreen][at[kGreen]], m.step[kBlue][at[kBlue]])],
                  corner.sign);
    }
    return face;
}

// The moments inside box c. They are whole numbers, so every order of
// summing gives the same.
PaletteMoment BoxTotal(const WuBox& c, const PaletteMoments& m) {
    PaletteMoment total = Face(c, kRed, c.r1, m);
    AddScaled(&total, Face(c, kRed, c.r0, m), -1);
    return total;
}

struct WuTotals {
    double r = 0, g = 0, b = 0, w = 0;
};

WuTotals TotalsOf(const PaletteMoment& t) {
    return {static_cast<double>(t.sumR), static_cast<double>(t.sumG), static_cast<double>(t.sumB),
            static_cast<double>(t.weight)};
}

WuTotals Totals(const WuBox& c, const PaletteMoments& m) { return TotalsOf(BoxTotal(c, m)); }

double Variance(const WuBox& c, const PaletteMoments& m) {
    const PaletteMoment t = BoxTotal(c, m);
    if (t.weight <= 0) return 0.0;
    const double r = static_cast<double>(t.sumR), g = static_cast<double>(t.sumG), b = static_cast<double>(t.sumB);
    return static_cast<double>(t.sumSquares) - (r * r + g * g + b * b) / static_cast<double>(t.weight);
}

// The best cut of box c along axis: the position where the two halves' sums
// of squared means are largest, or -1 when no cut leaves both halves filled.
// The lower half at a position is its face there less the box's lower face;
// a position where no colour value begins holds the same half as the one
// before it, which has been weighed already, so it is passed over.
double BestCut(const WuBox& c, Axis axis, const PaletteMoments& m, int* cut) {
    const WuTotals whole = Totals(c, m);
    const PaletteMoment lowerFace = Face(c, axis, LowerBound(c, axis), m);
    double best = 0.0;
    *cut = -1;
    for (int position = LowerBound(c, axis) + 1; position < UpperBound(c, axis); ++position) {
        if (m.step[axis][position] == m.step[axis][position - 1]) continue;
        PaletteMoment half = Face(c, axis, position, m);
        AddScaled(&half, lowerFace, -1);
        const WuTotals low = TotalsOf(half);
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

bool CutBox(WuBox* box, WuBox* other, const PaletteMoments& m) {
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

std::vector<Colour> WuPalette(const PaletteMoments& m, size_t maxColours) {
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

void RefinePalette(const std::vector<uint32_t>& opaque, std::vector<Colour>* palette) {
    // Each pixel's entry of the last pass, which the means move little from.
    std::vector<size_t> nearest(opaque.size(), 0);
    for (int pass = 0; pass < kRefinementPasses; ++pass) {
        const PaletteSearch search = IndexPalette(*palette);
        std::vector<std::array<int64_t, 4>> sums(palette->size(), {0, 0, 0, 0});
        for (size_t i = 0; i < opaque.size(); ++i) {
            const Colour c = Unpacked(opaque[i]);
            // The first pass starts from the pixel before, in a photo mostly alike.
            nearest[i] = NearestEntry(search, c, pass == 0 && i > 0 ? nearest[i - 1] : nearest[i]);
            auto& s = sums[nearest[i]];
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

// Wu cannot split one 5-bit cell, so a smooth picture with many colours per
// cell leaves entries over. They go to the colours farthest from their
// nearest entry, each distinct, the farthest first.
void FillSpareEntries(const std::vector<uint32_t>& opaque, size_t maxColours, std::vector<Colour>* palette) {
    if (palette->empty() || palette->size() >= maxColours) return;
    struct Miss {
        int distance;
        Colour colour;
    };
    std::vector<Miss> misses;
    const PaletteSearch search = IndexPalette(*palette);
    size_t previous = 0;
    for (const uint32_t packed : opaque) {
        const Colour c = Unpacked(packed);
        previous = NearestEntry(search, c, previous);
        const int d = DistanceSquared((*palette)[previous], c);
        if (d > 0) misses.push_back({d, c});
    }
    std::stable_sort(misses.begin(), misses.end(), [](const Miss& a, const Miss& b) { return a.distance > b.distance; });
    for (const Miss& miss : misses) {
        if (palette->size() >= maxColours) break;
        if (std::find(palette->begin(), palette->end(), miss.colour) == palette->end()) palette->push_back(miss.colour);
    }
}

// At most maxColours distinct colours are the palette themselves.
std::vector<Colour> ChoosePalette(PaletteStatistics* statistics, size_t maxColours) {
    std::vector<Colour> palette;
    if (statistics->distinct.size() <= maxColours) {
        for (const uint32_t packed : statistics->distinct) palette.push_back(Unpacked(packed));
        if (!palette.empty()) return palette;
    }
    if (!statistics->hasMoments) BuildMoments(statistics->opaque, &statistics->moments);
    statistics->hasMoments = true;
    palette = WuPalette(statistics->moments, maxColours);
    FillSpareEntries(statistics->opaque, maxColours, &palette);
    RefinePalette(statistics->opaque, &palette);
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
    const uint8_t blackIndex = static_cast<uint8_t>(NearestEntry(search, Colour{}, 0));
    size_t previous = 0;  // the entry of the pixel before, the likeliest near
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
            const size_t k = NearestEntry(search, wanted, previous);
            previous = k;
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

void GatherPaletteStatistics(const PixelImage& image, PaletteStatistics* statistics) {
    statistics->opaque.clear();
    statistics->distinct.clear();
    statistics->hasMoments = false;
    if (!HoldsPixels(image)) return;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < count; ++i) {
        if (!IsTransparent(image, i)) statistics->opaque.push_back(Packed(PixelAt(image, i)));
    }
    // Sorted and made unique a block at a time, so that a picture of many
    // colours is given up on early.
    std::vector<uint32_t>& distinct = statistics->distinct;
    constexpr size_t kBlock = 1024;
    for (size_t at = 0; at < statistics->opaque.size() && distinct.size() <= kMaxDistinctColours; at += kBlock) {
        const size_t end = std::min(at + kBlock, statistics->opaque.size());
        distinct.insert(distinct.end(), statistics->opaque.begin() + static_cast<ptrdiff_t>(at),
                        statistics->opaque.begin() + static_cast<ptrdiff_t>(end));
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    }
    if (distinct.size() > kMaxDistinctColours) distinct.clear();
}

void ReduceToPalette(const PixelImage& image, PaletteStatistics* statistics, int bitsPerPixel, uint8_t* colours,
                     uint8_t* bits) {
    if ((bitsPerPixel != 8 && bitsPerPixel != 4) || colours == nullptr || bits == nullptr) return;
    if (!HoldsPixels(image) || statistics == nullptr) return;

    const size_t entries = size_t{1} << bitsPerPixel;
    const std::vector<Colour> palette = ChoosePalette(statistics, entries);
    std::memset(colours, 0, entries * 4);
    for (size_t k = 0; k < palette.size(); ++k) {
        colours[k * 4 + 0] = static_cast<uint8_t>(palette[k].b);
        colours[k * 4 + 1] = static_cast<uint8_t>(palette[k].g);
        colours[k * 4 + 2] = static_cast<uint8_t>(palette[k].r);
    }
    WriteBits(MatchPixels(image, palette), image.width, image.height, bitsPerPixel, bits);
}
