#include "platform/pixels/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/pixels/convolution.h"

namespace {

// Keys' cubic convolution kernel with a = -0.5, the weights of Pillow's
// BICUBIC and of Catmull-Rom; it reaches 2 pixels each side.
constexpr double kCubicA = -0.5;
constexpr double kCubicSupport = 2.0;
// Weights are normalised by a total of at least this, so that they stay
// inside the bounds that the fixed point of the convolution takes; each is
// rounded by under 1/2^21.
constexpr double kMinimumTotal = 0.5;

double KeysCubic(double x) {
    x = std::fabs(x);
    if (x < 1.0) return ((kCubicA + 2.0) * x - (kCubicA + 3.0)) * x * x + 1.0;
    if (x < 2.0) return (((x - 5.0) * x + 8.0) * x - 4.0) * kCubicA;
    return 0.0;
}

// Weights of one output pixel centred at centre (input pixel units) over the
// input pixels [low, high), scaled to kWeightOne; false when their total is
// below kMinimumTotal, which only a centre beyond the picture's edge gives. The rounding remainder goes to the largest weight, so
// a flat area stays exactly flat.
bool FillWeights(double centre, double filterScale, int32_t low, int32_t high, std::vector<double>* scratch,
                 int32_t* out) {
    std::vector<double>& raw = *scratch;
    raw.assign(static_cast<size_t>(std::max(high - low, 0)), 0.0);
    double total = 0.0;
    for (size_t k = 0; k < raw.size(); ++k) {
        raw[k] = KeysCubic((low + static_cast<double>(k) + 0.5 - centre) / filterScale);
        total += raw[k];
    }
    if (total < kMinimumTotal) return false;
    int32_t sum = 0;
    size_t largest = 0;
    for (size_t k = 0; k < raw.size(); ++k) {
        out[k] = static_cast<int32_t>(std::lround(raw[k] / total * kWeightOne));
        sum += out[k];
        if (out[k] > out[largest]) largest = k;
    }
    out[largest] += kWeightOne - sum;
    return true;
}

// Drops the zero weights at either end of output i's taps (at weights),
// which then read fewer pixels for the same sums; a pixel taken whole reads
// one.
void TrimZeroWeights(int32_t* weights, size_t i, AxisTaps* taps) {
    const int32_t count = taps->count[i];
    int32_t low = 0, high = count;
    while (low < high && weights[low] == 0) ++low;
    while (high > low && weights[high - 1] == 0) --high;
    std::copy(weights + low, weights + high, weights);
    std::fill(weights + (high - low), weights + count, 0);
    taps->first[i] += low;
    taps->count[i] = high - low;
}

// Maps [start, end) of an input axis of inSize pixels onto outSize pixels.
AxisTaps ComputeAxisTaps(double start, double end, int32_t outSize, int32_t inSize) {
    const double scale = (end - start) / outSize;
    const double filterScale = std::max(scale, 1.0);
    const double support = kCubicSupport * filterScale;
    AxisTaps taps;
    taps.stride = static_cast<int32_t>(std::ceil(support)) * 2 + 1;
    taps.first.resize(static_cast<size_t>(outSize));
    taps.count.resize(static_cast<size_t>(outSize));
    taps.weights.resize(static_cast<size_t>(outSize) * static_cast<size_t>(taps.stride));
    std::vector<double> raw;
    for (int32_t i = 0; i < outSize; ++i) {
        const double centre = start + (i + 0.5) * scale;
        // Pillow's window: taps whose centres lie within the support,
        // dropped beyond the picture's edges.
        const int32_t low = std::max(static_cast<int32_t>(std::floor(centre - support + 0.5)), 0);
        const int32_t high = std::min(static_cast<int32_t>(std::floor(centre + support + 0.5)), inSize);
        int32_t* weights = &taps.weights[static_cast<size_t>(i) * static_cast<size_t>(taps.stride)];
        if (FillWeights(centre, filterScale, low, high, &raw, weights)) {
            taps.first[static_cast<size_t>(i)] = low;
            taps.count[static_cast<size_t>(i)] = high - low;
            TrimZeroWeights(weights, static_cast<size_t>(i), &taps);
        } else {
            // A centre beyond the picture (a source rectangle reaching past
            // it): the nearest edge pixel alone.
            taps.first[static_cast<size_t>(i)] = std::clamp(static_cast<int32_t>(std::floor(centre)), 0, inSize - 1);
            taps.count[static_cast<size_t>(i)] = 1;
            weights[0] = kWeightOne;
        }
    }
    return taps;
}

// What taps are asked for: the axis, and the pass that reads them, which
// says the words they hold.
struct TapsRequest {
    double start = 0;
    double end = 0;
    int32_t outSize = 0;
    int32_t inSize = 0;
    bool rows = false;  // the horizontal pass's, else the vertical's
};

bool SameRequest(const TapsRequest& a, const TapsRequest& b) {
    return a.start == b.start && a.end == b.end && a.outSize == b.outSize && a.inSize == b.inSize &&
           a.rows == b.rows;
}

struct CachedTaps {
    TapsRequest request;
    std::shared_ptr<const AxisTaps> taps;
};

// The taps of the last axes this thread resampled, the most recently asked
// last: the pictures of a batch are mostly of a few sizes, and each asks the
// taps of the same dozen axes. Tens of kilobytes at most an axis of an
// icon's side.
constexpr size_t kCachedAxes = 16;
thread_local std::vector<CachedTaps> cachedTaps;

std::shared_ptr<const AxisTaps> TapsFor(const TapsRequest& request) {
    const auto found = std::find_if(cachedTaps.begin(), cachedTaps.end(),
                                    [&request](const CachedTaps& cached) { return SameRequest(cached.request, request); });
    if (found != cachedTaps.end()) {
        std::rotate(found, found + 1, cachedTaps.end());
        return cachedTaps.back().taps;
    }
    auto taps = std::make_shared<AxisTaps>(ComputeAxisTaps(request.start, request.end, request.outSize, request.inSize));
    if (request.rows) {
        PlaceTapWindows(taps.get(), request.inSize);
    } else {
        PairTapWeights(taps.get());
    }
    if (cachedTaps.size() == kCachedAxes) cachedTaps.erase(cachedTaps.begin());
    cachedTaps.push_back({request, taps});
    return taps;
}

// Whether every output pixel takes one input pixel whole: the pass copies.
bool PicksPixels(const AxisTaps& taps) {
    return std::all_of(taps.count.begin(), taps.count.end(), [](int32_t count) { return count == 1; });
}

constexpr size_t kChannels = 4;

// Each run of outputs that takes a run of inputs is one copy.
void PickRows(const uint8_t* in, size_t inStride, int32_t rows, const AxisTaps& across, int32_t x0, int32_t x1,
              uint8_t* out, size_t outStride) {
    for (int32_t x = x0; x < x1;) {
        const int32_t first = across.first[static_cast<size_t>(x)];
        int32_t end = x + 1;
        while (end < x1 && across.first[static_cast<size_t>(end)] == first + (end - x)) ++end;
        const size_t bytes = static_cast<size_t>(end - x) * kChannels;
        for (int32_t r = 0; r < rows; ++r) {
            std::memcpy(out + static_cast<size_t>(r) * outStride + static_cast<size_t>(x) * kChannels,
                        in + static_cast<size_t>(r) * inStride + static_cast<size_t>(first) * kChannels, bytes);
        }
        x = end;
    }
}

// The horizontal pass's rows, kept by the thread from call to call so that
// the sides of one picture do not make the memory afresh, and given back
// between pictures; never filled beforehand, since the vertical pass reads
// only what the horizontal one wrote.
struct RowBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};
thread_local RowBuffer mid;

uint8_t* MidRows(size_t size) {
    if (mid.size < size) {
        mid = RowBuffer{};
        mid.bytes.reset(new uint8_t[size]);
        mid.size = size;
    }
    return mid.bytes.get();
}

}  // namespace

void ReleaseResamplerMemory() { mid = RowBuffer{}; }

bool HoldsPixels(const PixelImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.bgra.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
}

void ResampleBicubic(const PixelImage& src, const Rect& source, int32_t shrink, PixelImage* dst,
                     const Rect& drawn) {
    ResampleBicubicBy(FastestConvolutionPath(), src, source, shrink, dst, drawn);
}

void ResampleBicubicBy(const ConvolutionPath& path, const PixelImage& src, const Rect& source, int32_t shrink,
                       PixelImage* dst, const Rect& drawn) {
    if (dst == nullptr || !HoldsPixels(src) || !HoldsPixels(*dst) || shrink <= 0) return;
    if (IsEmptyRect(source) || IsEmptyRect(drawn)) return;
    const int32_t outWidth = drawn.right - drawn.left;
    const int32_t outHeight = drawn.bottom - drawn.top;
    const double unit = 1.0 / shrink;
    const std::shared_ptr<const AxisTaps> acrossTaps =
        TapsFor({source.left * unit, source.right * unit, outWidth, src.width, true});
    const std::shared_ptr<const AxisTaps> downTaps =
        TapsFor({source.top * unit, source.bottom * unit, outHeight, src.height, false});
    const AxisTaps& across = *acrossTaps;
    const AxisTaps& down = *downTaps;

    // Only the part of the drawn rectangle that lies on the canvas is written.
    const int32_t x0 = std::max(0, -drawn.left), x1 = std::min(outWidth, dst->width - drawn.left);
    const int32_t y0 = std::max(0, -drawn.top), y1 = std::min(outHeight, dst->height - drawn.top);
    if (x1 <= x0 || y1 <= y0) return;

    // Horizontal pass over the input rows the vertical pass reads, rounded to
    // 8 bits as Pillow does between its passes.
    int32_t rowFirst = src.height, rowEnd = 0;
    for (int32_t y = y0; y < y1; ++y) {
        rowFirst = std::min(rowFirst, down.first[static_cast<size_t>(y)]);
        rowEnd = std::max(rowEnd, down.first[static_cast<size_t>(y)] + down.count[static_cast<size_t>(y)]);
    }
    const size_t midStride = static_cast<size_t>(outWidth) * kChannels;
    uint8_t* midRows = MidRows(midStride * static_cast<size_t>(rowEnd - rowFirst));
    const size_t srcStride = static_cast<size_t>(src.width) * kChannels;
    const ConvolveRowsFn rows = PicksPixels(across) ? PickRows : path.rows;
    rows(&src.bgra[static_cast<size_t>(rowFirst) * srcStride], srcStride, rowEnd - rowFirst, across, x0, x1, midRows,
         midStride);

    const bool picksRows = PicksPixels(down);
    const size_t dstStride = static_cast<size_t>(dst->width) * kChannels;
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * kChannels;
    for (int32_t y = y0; y < y1; ++y) {
        const size_t j = static_cast<size_t>(y);
        const uint8_t* in =
            midRows + static_cast<size_t>(down.first[j] - rowFirst) * midStride + static_cast<size_t>(x0) * kChannels;
        uint8_t* out = &dst->bgra[static_cast<size_t>(drawn.top + y) * dstStride +
                                  static_cast<size_t>(drawn.left + x0) * kChannels];
        if (picksRows) {
            std::memcpy(out, in, rowBytes);
        } else {
            path.columns(in, midStride, down, j, rowBytes, out);
        }
    }
}
