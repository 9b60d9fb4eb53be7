#include "platform/pixels/quantizer.h"

#include <algorithm>
#include <array>
#include <queue>
#include <vector>

namespace {

// ---- Wu's colour quantizer (X. Wu, "Efficient statistical computations for
// optimal color quantization", Graphics Gems II, 1991): moments over a
// 32x32x32 histogram of 5-bit channels, boxes cut where the summed variance
// drops most. A box's moments are summed from its own cells rather than
// looked up in a table summed from the origin: every sum is of whole
// numbers, so both give the same boxes.

// The most distinct colours a palette can take as they are.
constexpr size_t kMaxDistinctColours = 256;

constexpr int kWuSide = 33;  // 32 cells per channel and a zero plane before them
constexpr size_t kCubeCells = size_t{1} << 15;

enum Axis { kRed, kGreen, kBlue };

// A box's or a half's moments, summed in 64 bits.
struct MomentSums {
    int64_t weight = 0;
    int64_t sumR = 0;
    int64_t sumG = 0;
    int64_t sumB = 0;
    int64_t sumSquares = 0;
};

void AddMoments(MomentSums* to, const PaletteCell& v) {
    to->weight += v.weight;
    to->sumR += v.sumR;
    to->sumG += v.sumG;
    to->sumB += v.sumB;
    to->sumSquares += v.sumSquares;
}

MomentSums Difference(const MomentSums& a, const MomentSums& b) {
    return {a.weight - b.weight, a.sumR - b.sumR, a.sumG - b.sumG, a.sumB - b.sumB, a.sumSquares - b.sumSquares};
}

size_t CubeIndex(const PaletteColour& c) {
    return static_cast<size_t>(c.r >> 3) << 10 | static_cast<size_t>(c.g >> 3) << 5 | static_cast<size_t>(c.b >> 3);
}

size_t CubeIndex(const PaletteCell& cell) {
    return static_cast<size_t>(cell.position[kRed] - 1) << 10 | static_cast<size_t>(cell.position[kGreen] - 1) << 5 |
           static_cast<size_t>(cell.position[kBlue] - 1);
}

// Adds pixels of colour to its cell, which m->slots finds or makes.
void AddToCell(uint32_t colour, int32_t pixels, PaletteMoments* m) {
    const PaletteColour c = UnpackedColour(colour);
    uint16_t& slot = m->slots[CubeIndex(c)];
    if (slot == 0) {
        PaletteCell fresh;
        fresh.position[kRed] = static_cast<uint8_t>((c.r >> 3) + 1);
        fresh.position[kGreen] = static_cast<uint8_t>((c.g >> 3) + 1);
        fresh.position[kBlue] = static_cast<uint8_t>((c.b >> 3) + 1);
        m->cells.push_back(fresh);
        slot = static_cast<uint16_t>(m->cells.size());
    }
    PaletteCell& cell = m->cells[slot - 1];
    cell.weight += pixels;
    cell.sumR += c.r * pixels;
    cell.sumG += c.g * pixels;
    cell.sumB += c.b * pixels;
    cell.sumSquares += (c.r * c.r + c.g * c.g + c.b * c.b) * pixels;
}

// The histogram of the opaque colours, a cell for each occupied one: from
// each distinct colour once, times its count, or from an even sample of
// the pixels where there are more than kMaxMomentPixels.
void BuildMoments(const PaletteStatistics& statistics, PaletteMoments* m) {
    m->cells.clear();
    m->cutFor = 0;
    m->slots.resize(kCubeCells, 0);
    const std::vector<uint32_t>& opaque = statistics.opaque;
    if (opaque.size() <= kMaxMomentPixels) {
        for (const PaletteTally& t : statistics.tally) AddToCell(t.colour, static_cast<int32_t>(t.pixels), m);
    } else {
        const size_t every = (opaque.size() + kMaxMomentPixels - 1) / kMaxMomentPixels;
        for (size_t i = 0; i < opaque.size(); i += every) AddToCell(opaque[i], 1, m);
    }
    for (const PaletteCell& cell : m->cells) m->slots[CubeIndex(cell)] = 0;
}

// A box of the cube: its positions on each axis, its cells, a run of the
// table's, and their moments.
struct WuBox {
    int lower[3] = {0, 0, 0};                         // exclusive
    int upper[3] = {kWuSide - 1, kWuSide - 1, kWuSide - 1};  // inclusive
    size_t first = 0, last = 0;                       // last exclusive
    MomentSums total;
};

struct WuTotals {
    double r = 0, g = 0, b = 0, w = 0;
};

WuTotals TotalsOf(const MomentSums& t) {
    return {static_cast<double>(t.sumR), static_cast<double>(t.sumG), static_cast<double>(t.sumB),
            static_cast<double>(t.weight)};
}

double Variance(const WuBox& c) {
    const MomentSums& t = c.total;
    if (t.weight <= 0) return 0.0;
    const double r = static_cast<double>(t.sumR), g = static_cast<double>(t.sumG), b = static_cast<double>(t.sumB);
    return static_cast<double>(t.sumSquares) - (r * r + g * g + b * b) / static_cast<double>(t.weight);
}

// A box's weight and colour sums on each plane across an axis: all that a
// cut along it needs. In 32 bits, as the cells' own.
struct PlaneSums {
    int32_t weight = 0, sumR = 0, sumG = 0, sumB = 0;
};
struct Planes {
    PlaneSums across[3][kWuSide];  // per axis, per position
};

// Adds the box's cells to planes, which are clear: only the box's own
// planes are filled.
void ProjectBox(const WuBox& c, const std::vector<PaletteCell>& cells, Planes* planes) {
    for (size_t i = c.first; i < c.last; ++i) {
        const PaletteCell& cell = cells[i];
        for (int a = 0; a < 3; ++a) {
            PlaneSums& plane = planes->across[a][cell.position[a]];
            plane.weight += cell.weight;
            plane.sumR += cell.sumR;
            plane.sumG += cell.sumG;
            plane.sumB += cell.sumB;
        }
    }
}

// The best cut of a box, whose totals are whole, across the planes of one
// axis: the position where the two halves' sums of squared means are
// largest (of equal ones the lowest), or -1 when no cut leaves both halves
// filled. The lower half holds the planes up to the position. A plane the
// box has no colour on holds the same halves as the one before it, so only
// filled ones are weighed. Each of the box's planes is cleared as it is
// read, the uppermost too, leaving the room clear for the next box.
double BestCut(PlaneSums* planes, int lower, int upper, const WuTotals& whole, int* cut) {
    double best = 0.0;
    *cut = -1;
    int64_t w = 0, r = 0, g = 0, b = 0;
    planes[upper] = PlaneSums{};  // no cut there: the upper half would be empty
    for (int position = lower + 1; position < upper; ++position) {
        const PlaneSums plane = planes[position];
        planes[position] = PlaneSums{};
        if (plane.weight == 0) continue;
        w += plane.weight;
        r += plane.sumR;
        g += plane.sumG;
        b += plane.sumB;
        const WuTotals low = {static_cast<double>(r), static_cast<double>(g), static_cast<double>(b),
                              static_cast<double>(w)};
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

// Moves box's cells above cut on axis to the end of its run, which becomes
// other's, and sums each half's moments.
void SplitBox(Axis axis, int cut, std::vector<PaletteCell>* cells, WuBox* box, WuBox* other) {
    const auto begin = cells->begin() + static_cast<ptrdiff_t>(box->first);
    const auto end = cells->begin() + static_cast<ptrdiff_t>(box->last);
    const auto middle =
        std::partition(begin, end, [&](const PaletteCell& cell) { return cell.position[axis] <= cut; });
    MomentSums lower;
    for (auto it = begin; it != middle; ++it) AddMoments(&lower, *it);
    *other = *box;
    box->upper[axis] = other->lower[axis] = cut;
    other->first = static_cast<size_t>(middle - cells->begin());
    other->last = box->last;
    other->total = Difference(box->total, lower);
    box->last = other->first;
    box->total = lower;
}

// planes: clear room for the box's sums on its planes, left clear.
bool CutBox(WuBox* box, WuBox* other, std::vector<PaletteCell>* cells, Planes* planes) {
    const WuTotals whole = TotalsOf(box->total);
    ProjectBox(*box, *cells, planes);
    int cuts[3];
    double scores[3];
    for (int a = 0; a < 3; ++a) scores[a] = BestCut(planes->across[a], box->lower[a], box->upper[a], whole, &cuts[a]);
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (scores[a] > scores[axis]) axis = a;
    if (cuts[axis] < 0) return false;
    SplitBox(static_cast<Axis>(axis), cuts[axis], cells, box, other);
    return true;
}

PaletteColour MeanColour(const MomentSums& t) {
    const WuTotals m = TotalsOf(t);
    return {static_cast<int>(m.b / m.w + 0.5), static_cast<int>(m.g / m.w + 0.5), static_cast<int>(m.r / m.w + 0.5)};
}

// Cuts the cube into at most maxColours boxes, each cut kept in m.
void CutCube(PaletteMoments* m, size_t maxColours) {
    std::vector<WuBox> boxes(1);
    boxes[0].last = m->cells.size();
    for (const PaletteCell& cell : m->cells) AddMoments(&boxes[0].total, cell);
    m->cutFor = maxColours;
    m->cuts.clear();
    m->weighed = boxes[0].total.weight > 0;
    if (!m->weighed) return;
    m->whole = MeanColour(boxes[0].total);
    // The box of the largest variance is cut next, of equal ones the first.
    struct Waiting {
        double variance;
        size_t box;
    };
    auto later = [](const Waiting& a, const Waiting& b) {
        return a.variance < b.variance || (a.variance == b.variance && a.box > b.box);
    };
    std::priority_queue<Waiting, std::vector<Waiting>, decltype(later)> waiting(later);
    waiting.push({Variance(boxes[0]), 0});
    Planes planes;  // clear, and cleared again by each cut
    while (boxes.size() < maxColours && !waiting.empty() && waiting.top().variance > 0.0) {
        const size_t next = waiting.top().box;
        waiting.pop();
        WuBox other;
        if (!CutBox(&boxes[next], &other, &m->cells, &planes)) continue;  // a single cell: cannot be split
        boxes.push_back(other);
        m->cuts.push_back({next, MeanColour(boxes[next].total), MeanColour(other.total)});
        waiting.push({Variance(boxes[next]), next});
        waiting.push({Variance(other), boxes.size() - 1});
    }
}

// The mean colours of Wu's boxes: those of the cuts made for a palette of
// at least maxColours entries, the 8-bit image's serving the 4-bit one.
std::vector<PaletteColour> WuPalette(PaletteMoments* m, size_t maxColours) {
    const size_t entries = std::max<size_t>(maxColours, 1);  // the whole cube's colour at the least
    if (entries > m->cutFor) CutCube(m, entries);
    std::vector<PaletteColour> palette;
    if (!m->weighed) return palette;
    palette.push_back(m->whole);
    for (const PaletteCut& cut : m->cuts) {
        if (palette.size() >= entries) break;
        palette[cut.box] = cut.lower;
        palette.push_back(cut.upper);
    }
    return palette;
}

// ---- Refinement and matching.

// Lloyd's k-means steps from the Wu palette: each entry moves to the mean of
// the pixels nearest it, which the 5-bit histogram could only approximate.
// Two: on the bench's photos a third and a fourth add 0.05 dB at either
// depth for a third of the palette's time.
constexpr int kRefinementPasses = 2;

void RefinePalette(const std::vector<PaletteTally>& tally, std::vector<PaletteColour>* palette) {
    // Each colour's entry of the last pass, which the means move little from.
    std::vector<size_t> nearest(tally.size(), 0);
    for (int pass = 0; pass < kRefinementPasses; ++pass) {
        PaletteSearch search = IndexPalette(*palette);
        std::vector<std::array<int64_t, 4>> sums(palette->size(), {0, 0, 0, 0});
        for (size_t i = 0; i < tally.size(); ++i) {
            const PaletteColour c = UnpackedColour(tally[i].colour);
            // The first pass starts from the colour first met before, in a photo mostly alike.
            nearest[i] = NearestEntry(&search, c, pass == 0 && i > 0 ? nearest[i - 1] : nearest[i]);
            auto& s = sums[nearest[i]];
            const int64_t pixels = static_cast<int64_t>(tally[i].pixels);
            s[0] += c.b * pixels;
            s[1] += c.g * pixels;
            s[2] += c.r * pixels;
            s[3] += pixels;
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
// nearest entry, the farthest first, of equally far ones the first met.
// Each such colour is distinct and, being some way from every entry, none
// of them, so only the farthest few need be put in order.
void FillSpareEntries(const std::vector<PaletteTally>& tally, size_t maxColours, std::vector<PaletteColour>* palette) {
    if (palette->empty() || palette->size() >= maxColours) return;
    struct Miss {
        int distance;
        size_t met;  // the colour's place in tally
    };
    std::vector<Miss> misses;
    PaletteSearch search = IndexPalette(*palette);
    size_t previous = 0;
    for (size_t i = 0; i < tally.size(); ++i) {
        const PaletteColour c = UnpackedColour(tally[i].colour);
        previous = NearestEntry(&search, c, previous);
        const int d = ColourDistanceSquared((*palette)[previous], c);
        if (d > 0) misses.push_back({d, i});
    }
    const size_t spare = std::min(maxColours - palette->size(), misses.size());
    auto farther = [](const Miss& a, const Miss& b) {
        return a.distance > b.distance || (a.distance == b.distance && a.met < b.met);
    };
    std::partial_sort(misses.begin(), misses.begin() + static_cast<ptrdiff_t>(spare), misses.end(), farther);
    for (size_t k = 0; k < spare; ++k) palette->push_back(UnpackedColour(tally[misses[k].met].colour));
}

// The slot of colour in an open-addressed set of 2^bits indices into
// tally plus one: the one that holds it, or the free one where it goes.
uint32_t* FindSlot(std::vector<uint32_t>* slots, size_t bits, uint32_t colour, const std::vector<PaletteTally>& tally) {
    const size_t mask = slots->size() - 1;
    size_t at = (colour * 2654435761u) >> (32 - bits);  // Knuth's multiplicative hash
    while ((*slots)[at] != 0 && tally[(*slots)[at] - 1].colour != colour) at = (at + 1) & mask;
    return &(*slots)[at];
}

// Each opaque colour once with its count, in the order first met.
void TallyColours(const std::vector<uint32_t>& opaque, std::vector<PaletteTally>* tally, std::vector<uint32_t>* slots) {
    // At most half full: twice the pixels up to 32768 slots, doubled as the colours need.
    size_t bits = 10;
    while (bits < 15 && (size_t{1} << bits) < 2 * opaque.size()) ++bits;
    slots->assign(size_t{1} << bits, 0);
    for (const uint32_t colour : opaque) {
        if (2 * (tally->size() + 1) > slots->size()) {
            ++bits;
            slots->assign(size_t{1} << bits, 0);
            for (size_t i = 0; i < tally->size(); ++i)
                *FindSlot(slots, bits, (*tally)[i].colour, *tally) = static_cast<uint32_t>(i + 1);
        }
        uint32_t* slot = FindSlot(slots, bits, colour, *tally);
        if (*slot == 0) {
            tally->push_back({colour, 0});
            *slot = static_cast<uint32_t>(tally->size());
        }
        (*tally)[*slot - 1].pixels += 1;
    }
}

}  // namespace

std::vector<PaletteColour> ChoosePalette(PaletteStatistics* statistics, size_t maxColours) {
    std::vector<PaletteColour> palette;
    if (statistics->distinct.size() <= maxColours) {
        for (const uint32_t packed : statistics->distinct) palette.push_back(UnpackedColour(packed));
        if (!palette.empty()) return palette;
    }
    if (!statistics->hasMoments) BuildMoments(*statistics, &statistics->moments);
    statistics->hasMoments = true;
    palette = WuPalette(&statistics->moments, maxColours);
    FillSpareEntries(statistics->tally, maxColours, &palette);
    RefinePalette(statistics->tally, &palette);
    if (palette.empty()) palette.push_back({});  // nothing opaque: one black entry
    return palette;
}

void GatherPaletteStatistics(const PixelImage& image, PaletteStatistics* statistics) {
    statistics->opaque.clear();
    statistics->distinct.clear();
    statistics->tally.clear();
    statistics->hasMoments = false;
    if (!HoldsPixels(image)) return;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint32_t>& opaque = statistics->opaque;
    opaque.resize(count);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        opaque[kept] = PackedColour(PaletteColourAt(image, i));
        kept += IsTransparentAt(image, i) ? 0 : 1;
    }
    opaque.resize(kept);
    TallyColours(opaque, &statistics->tally, &statistics->tallySlots);
    if (statistics->tally.size() > kMaxDistinctColours) return;
    for (const PaletteTally& t : statistics->tally) statistics->distinct.push_back(t.colour);
    std::sort(statistics->distinct.begin(), statistics->distinct.end());
}
