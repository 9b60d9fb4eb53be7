#include "platform/pixels/resampler.h"

#include <algorithm>
#include <cmath>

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
        } else {
            // A centre beyond the picture (a source rectangle reaching past
            // it): the nearest edge pixel alone.
            taps.first[static_cast<size_t>(i)] = std::clamp(static_cast<int32_t>(std::floor(centre)), 0, inSize - 1);
            taps.count[static_cast<size_t>(i)] = 1;
            weights[0] = kWeightOne;
        }
    }
    PairTapWeights(&taps, inSize);
    return taps;
}

// The horizontal pass's rows, kept by the thread from call to call so that
// the sides of one picture do not make the memory afresh, and given back
// between pictures.
thread_local std::vector<uint8_t> mid;

}  // namespace

void ReleaseResamplerMemory() { std::vector<uint8_t>().swap(mid); }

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
    const AxisTaps across = ComputeAxisTaps(source.left * unit, source.right * unit, outWidth, src.width);
    const AxisTaps down = ComputeAxisTaps(source.top * unit, source.bottom * unit, outHeight, src.height);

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
    constexpr size_t kChannels = 4;
    const size_t midStride = static_cast<size_t>(outWidth) * kChannels;
    mid.resize(midStride * static_cast<size_t>(rowEnd - rowFirst));
    const size_t srcStride = static_cast<size_t>(src.width) * kChannels;
    path.rows(&src.bgra[static_cast<size_t>(rowFirst) * srcStride], srcStride, rowEnd - rowFirst, across, x0, x1,
              mid.data(), midStride);

    const size_t dstStride = static_cast<size_t>(dst->width) * kChannels;
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * kChannels;
    for (int32_t y = y0; y < y1; ++y) {
        const size_t j = static_cast<size_t>(y);
        const uint8_t* in = &mid[static_cast<size_t>(down.first[j] - rowFirst) * midStride + static_cast<size_t>(x0) * kChannels];
        uint8_t* out = &dst->bgra[static_cast<size_t>(drawn.top + y) * dstStride +
                                  static_cast<size_t>(drawn.left + x0) * kChannels];
        path.columns(in, midStride, down, j, rowBytes, out);
    }
}
