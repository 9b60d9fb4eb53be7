#include "platform/pixels/quantizer.h"

#include <algorithm>
#include <array>
#include <queue>
#include <vector>

namespace {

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
void CellOf(const PaletteColour& c, int* position) {
    position[kRed] = (c.r >> 3) + 1;
    position[kGreen] = (c.g >> 3) + 1;
    position[kBlue] = (c.b >> 3) + 1;
}

// The histogram of the opaque colours, then summed from the origin one axis
// at a time, so that any box's totals take eight lookups. The sums are of
// whole numbers, exact in any order.
void BuildMoments(const std::vector<uint32_t>& opaque, PaletteMoments* m) {
    const size_t every = std::max<size_t>((opaque.size() + kMaxMomentPixels - 1) / kMaxMomentPixels, 1);
    bool occurs[3][kWuSide] = {};
    for (size_t i = 0; i < opaque.size(); i += every) {
        int position[3];
        CellOf(UnpackedColour(opaque[i]), position);
        for (int a = 0; a < 3; ++a) occurs[a][position[a]] = true;
    }
    for (int a = 0; a < 3; ++a) {
        int step = 0;
        for (int p = 0; p < kWuSide; ++p) {
            if (occurs[a][p]) m->begins[a][++step] = static_cast<uint8_t>(p);
            m->step[a][p] = static_cast<uint8_t>(step);
        }
        m->sides[a] = step + 1;
    }
    m->cells.assign(static_cast<size_t>(m->sides[kRed]) * static_cast<size_t>(m->sides[kGreen]) *
                        static_cast<size_t>(m->sides[kBlue]),
                    PaletteMoment{});
    for (size_t i = 0; i < opaque.size(); i += every) {
        const PaletteColour c = UnpackedColour(opaque[i]);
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
    // Along blue, then green, then red: each cell adds the one a step below
    // it on the axis, found a run of the table at a time (a row of blue, a
    // plane of green and blue) so that the inner loops run straight through
    // memory. The zero planes stay zero.
    const size_t row = static_cast<size_t>(m->sides[kBlue]);
    const size_t plane = row * static_cast<size_t>(m->sides[kGreen]);
    PaletteMoment* cells = m->cells.data();
    const size_t total = m->cells.size();
    for (size_t start = 0; start < total; start += row)
        for (size_t at = start + 1; at < start + row; ++at) AddMoment(&cells[at], cells[at - 1]);
    for (size_t start = 0; start < total; start += plane)
        for (size_t at = start + row; at < start + plane; ++at) AddMoment(&cells[at], cells[at - row]);
    for (size_t at = plane; at < total; ++at) AddMoment(&cells[at], cells[at - plane]);
}

// A box's or a face's moments, summed in 64 bits from the table's corners.
struct MomentSums {
    int64_t weight = 0;
    int64_t sumR = 0;
    int64_t sumG = 0;
    int64_t sumB = 0;
    int64_t sumSquares = 0;
};

template <typename Moments>
void AddScaled(MomentSums* to, const Moments& v, int64_t sign) {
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
MomentSums Face(const WuBox& c, Axis axis, int position, const PaletteMoments& m) {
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
    MomentSums face;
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
MomentSums BoxTotal(const WuBox& c, const PaletteMoments& m) {
    MomentSums total = Face(c, kRed, c.r1, m);
    AddScaled(&total, Face(c, kRed, c.r0, m), -1);
    return total;
}

struct WuTotals {
    double r = 0, g = 0, b = 0, w = 0;
};

WuTotals TotalsOf(const MomentSums& t) {
    return {static_cast<double>(t.sumR), static_cast<double>(t.sumG), static_cast<double>(t.sumB),
            static_cast<double>(t.weight)};
}

WuTotals Totals(const WuBox& c, const PaletteMoments& m) { return TotalsOf(BoxTotal(c, m)); }

double Variance(const WuBox& c, const PaletteMoments& m) {
    const MomentSums t = BoxTotal(c, m);
    if (t.weight <= 0) return 0.0;
    const double r = static_cast<double>(t.sumR), g = static_cast<double>(t.sumG), b = static_cast<double>(t.sumB);
    return static_cast<double>(t.sumSquares) - (r * r + g * g + b * b) / static_cast<double>(t.weight);
}

// The best cut of box c, whose totals are whole, along axis: the position
// where the two halves' sums of squared means are largest, or -1 when no
// cut leaves both halves filled.
// The lower half at a position is its face there less the box's lower face;
// a position where no colour value begins holds the same half as the one
// before it, which has been weighed already, so only the positions where a
// step of the table begins are weighed. Along the axis a face's four
// corners lie a fixed stride apart from one step to the next.
double BestCut(const WuBox& c, const WuTotals& whole, Axis axis, const PaletteMoments& m, int* cut) {
    const MomentSums lowerFace = Face(c, axis, LowerBound(c, axis), m);
    const Axis first = axis == kRed ? kGreen : kRed;
    const Axis second = axis == kBlue ? kGreen : kBlue;
    const size_t stride = axis == kBlue ? 1 : axis == kGreen ? CellIndex(m, 0, 1, 0) : CellIndex(m, 1, 0, 0);
    const struct {
        int firstAt, secondAt;
        int64_t sign;
    } kCorners[] = {
        {UpperBound(c, first), UpperBound(c, second), 1},
        {UpperBound(c, first), LowerBound(c, second), -1},
        {LowerBound(c, first), UpperBound(c, second), -1},
        {LowerBound(c, first), LowerBound(c, second), 1},
    };
    size_t corners[4];
    for (int k = 0; k < 4; ++k) {
        int at[3];
        at[axis] = 0;
        at[first] = kCorners[k].firstAt;
        at[second] = kCorners[k].secondAt;
        corners[k] = CellIndex(m, m.step[kRed][at[kRed]], m.step[kGreen][at[kGreen]], m.step[kBlue][at[kBlue]]);
    }
    double best = 0.0;
    *cut = -1;
    const int lastStep = m.step[axis][UpperBound(c, axis) - 1];
    for (int step = m.step[axis][LowerBound(c, axis)] + 1; step <= lastStep; ++step) {
        int64_t w = -lowerFace.weight, r = -lowerFace.sumR, g = -lowerFace.sumG, b = -lowerFace.sumB;
        for (int k = 0; k < 4; ++k) {
            const PaletteMoment& cell = m.cells[corners[k] + static_cast<size_t>(step) * stride];
            w += kCorners[k].sign * cell.weight;
            r += kCorners[k].sign * cell.sumR;
            g += kCorners[k].sign * cell.sumG;
            b += kCorners[k].sign * cell.sumB;
        }
        const WuTotals low = {static_cast<double>(r), static_cast<double>(g), static_cast<double>(b),
                              static_cast<double>(w)};
        const WuTotals high = {whole.r - low.r, whole.g - low.g, whole.b - low.b, whole.w - low.w};
        if (low.w <= 0 || high.w <= 0) continue;
        const double score = (low.r * low.r + low.g * low.g + low.b * low.b) / low.w +
                             (high.r * high.r + high.g * high.g + high.b * high.b) / high.w;
        if (score > best) {
            best = score;
            *cut = m.begins[axis][step];
        }
    }
    return best;
}

bool CutBox(WuBox* box, WuBox* other, const PaletteMoments& m) {
    const WuTotals whole = Totals(*box, m);
    int cuts[3];
    double scores[3];
    for (int a = 0; a < 3; ++a) scores[a] = BestCut(*box, whole, static_cast<Axis>(a), m, &cuts[a]);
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

std::vector<PaletteColour> WuPalette(const PaletteMoments& m, size_t maxColours) {
    std::vector<WuBox> boxes(1);
    boxes[0] = {0, kWuSide - 1, 0, kWuSide - 1, 0, kWuSide - 1};
    // The box of the largest variance is cut next, of equal ones the first.
    struct Waiting {
        double variance;
        size_t box;
    };
    auto later = [](const Waiting& a, const Waiting& b) {
        return a.variance < b.variance || (a.variance == b.variance && a.box > b.box);
    };
    std::priority_queue<Waiting, std::vector<Waiting>, decltype(later)> waiting(later);
    waiting.push({Variance(boxes[0], m), 0});
    while (boxes.size() < maxColours && !waiting.empty() && waiting.top().variance > 0.0) {
        const size_t next = waiting.top().box;
        waiting.pop();
        WuBox other;
        if (!CutBox(&boxes[next], &other, m)) continue;  // a single cell: cannot be split
        boxes.push_back(other);
        waiting.push({Variance(boxes[next], m), next});
        waiting.push({Variance(other, m), boxes.size() - 1});
    }
    std::vector<PaletteColour> palette;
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
// Two: on the bench's photos a third and a fourth add 0.05 dB at either
// depth for a third of the palette's time.
constexpr int kRefinementPasses = 2;

void RefinePalette(const std::vector<uint32_t>& opaque, std::vector<PaletteColour>* palette) {
    // Each pixel's entry of the last pass, which the means move little from.
    std::vector<size_t> nearest(opaque.size(), 0);
    for (int pass = 0; pass < kRefinementPasses; ++pass) {
        PaletteSearch search = IndexPalette(*palette);
        std::vector<std::array<int64_t, 4>> sums(palette->size(), {0, 0, 0, 0});
        for (size_t i = 0; i < opaque.size(); ++i) {
            const PaletteColour c = UnpackedColour(opaque[i]);
            // The first pass starts from the pixel before, in a photo mostly alike.
            nearest[i] = NearestEntry(&search, c, pass == 0 && i > 0 ? nearest[i - 1] : nearest[i]);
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
void FillSpareEntries(const std::vector<uint32_t>& opaque, size_t maxColours, std::vector<PaletteColour>* palette) {
    if (palette->empty() || palette->size() >= maxColours) return;
    struct Miss {
        int distance;
        PaletteColour colour;
    };
    std::vector<Miss> misses;
    PaletteSearch search = IndexPalette(*palette);
    size_t previous = 0;
    for (const uint32_t packed : opaque) {
        const PaletteColour c = UnpackedColour(packed);
        previous = NearestEntry(&search, c, previous);
        const int d = ColourDistanceSquared((*palette)[previous], c);
        if (d > 0) misses.push_back({d, c});
    }
    std::stable_sort(misses.begin(), misses.end(), [](const Miss& a, const Miss& b) { return a.distance > b.distance; });
    for (const Miss& miss : misses) {
        if (palette->size() >= maxColours) break;
        if (std::find(palette->begin(), palette->end(), miss.colour) == palette->end()) palette->push_back(miss.colour);
    }
}

}  // namespace

std::vector<PaletteColour> ChoosePalette(PaletteStatistics* statistics, size_t maxColours) {
    std::vector<PaletteColour> palette;
    if (statistics->distinct.size() <= maxColours) {
        for (const uint32_t packed : statistics->distinct) palette.push_back(UnpackedColour(packed));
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

void GatherPaletteStatistics(const PixelImage& image, PaletteStatistics* statistics) {
    statistics->opaque.clear();
    statistics->distinct.clear();
    statistics->hasMoments = false;
    if (!HoldsPixels(image)) return;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < count; ++i) {
        if (!IsTransparentAt(image, i)) statistics->opaque.push_back(PackedColour(PaletteColourAt(image, i)));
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
