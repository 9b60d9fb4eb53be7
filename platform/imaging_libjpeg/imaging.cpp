// The imaging seam without GDI+: pictures come from the JPEG decoder, the
// project's own resampler draws them, the project's own palette reduction
// makes the 8- and 4-bit images. Handles point to plain structs owned by the
// caller until released; nothing is shared between conversions but the
// memory budget, so any number of threads may convert at once. Each thread
// keeps its working memory from one side of a picture to the next and gives
// it back with the picture.
#include <algorithm>
#include <cstring>

#include <memory>
#include <vector>

#include "platform/imaging.h"
#include "platform/memory.h"
#include "platform/pixels/palette.h"
#include "platform/pixels/resampler.h"
#include "platform/imaging_libjpeg/jpeg_decoder.h"

namespace {

// The memory DC remembers the object it holds, as GDI's SelectObject does;
// a fresh one holds its own stock object.
struct MemoryContext {
    void* selected = nullptr;
    char stockObject = 0;
};
struct ScreenContext {
    char unused = 0;
};

template <typename T>
void* Hand(std::unique_ptr<T> owned) {
    return owned.release();
}

template <typename T>
void Reclaim(void** handle) {
    std::unique_ptr<T> owned(static_cast<T*>(*handle));
    *handle = nullptr;
}

const DecodedPicture* PictureOf(const Picture& picture) { return static_cast<const DecodedPicture*>(picture.handle); }

// What a thread keeps from one side to the next.

// The smaller sides are drawn from the source rectangle reduced once to its
// fit into 256 pixels, not each from the whole decode: one full resampling a
// file instead of six. The reduction is also the 256 image, which stays one
// resampling of the picture; on the bench's photos the smaller sides stay
// above 50 dB of their direct resampling.
constexpr int32_t kReducedSide = 256;

struct Reduction {
    const DecodedPicture* picture = nullptr;  // forgotten when that picture is released
    Rect source;
    PixelImage image;
};

// The palette statistics that the 8- and 4-bit images of a bitmap share.
struct SharedStatistics {
    const PixelImage* bitmap = nullptr;  // forgotten when that bitmap is released
    PaletteStatistics statistics;
};

// Per thread, so that conversions on other threads never meet; kept from
// one side of a picture to the next, so that their memory (and that of the
// pixel buffers below) is not made afresh for every side, and given back
// when the picture is released, so that a thread holds no more between files
// than the next file needs. Each belongs to the picture or bitmap it names,
// which is made, drawn or reduced, and released on this thread.
thread_local Reduction reduction;
thread_local SharedStatistics sharedStatistics;
thread_local std::vector<std::vector<uint8_t>> spareBuffers;
constexpr size_t kMaxSpareBuffers = 4;  // a canvas and a bitmap at a time, with room

std::vector<uint8_t> TakeBuffer() {
    if (spareBuffers.empty()) return {};
    std::vector<uint8_t> buffer = std::move(spareBuffers.back());
    spareBuffers.pop_back();
    return buffer;
}

// Releases a canvas's or a bitmap's image, keeping its pixel memory.
void ReclaimImage(void** handle) {
    std::unique_ptr<PixelImage> image(static_cast<PixelImage*>(*handle));
    *handle = nullptr;
    if (image && spareBuffers.size() < kMaxSpareBuffers) spareBuffers.push_back(std::move(image->bgra));
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The reduction to draw drawn from, made on first use: for a drawn
// rectangle of the reduction's own size, or at most half of it on both
// axes. Null where the picture itself is drawn from: a larger drawn
// rectangle, or a source rectangle no larger than the reduction would be.
const PixelImage* ReductionFor(const DecodedPicture& decoded, const Rect& source, const Rect& drawn) {
    const int64_t sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
    const int64_t longer = std::max(sourceWidth, sourceHeight);
    if (longer <= kReducedSide || sourceWidth <= 0 || sourceHeight <= 0) return nullptr;
    const int32_t width = static_cast<int32_t>(sourceWidth * kReducedSide / longer);
    const int32_t height = static_cast<int32_t>(sourceHeight * kReducedSide / longer);
    const int32_t drawnWidth = drawn.right - drawn.left, drawnHeight = drawn.bottom - drawn.top;
    const bool same = drawnWidth == width && drawnHeight == height;
    const bool smaller = 2 * drawnWidth <= width && 2 * drawnHeight <= height;
    if (width <= 0 || height <= 0 || !(same || smaller)) return nullptr;
    if (reduction.picture != &decoded || !SameRect(reduction.source, source)) {
        reduction.image.width = width;
        reduction.image.height = height;
        reduction.image.bgra.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        ResampleBicubic(decoded.pixels, source, decoded.shrink, &reduction.image, Rect{0, 0, width, height});
        reduction.picture = &decoded;
        reduction.source = source;
    }
    return &reduction.image;
}

// The canvas's pixels as they are, rows reversed to bottom-up.
void CopyBottomUp(const PixelImage& image, uint8_t* bits) {
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(bits + static_cast<size_t>(image.height - 1 - y) * rowBytes,
                    &image.bgra[static_cast<size_t>(y) * rowBytes], rowBytes);
}

// What this thread keeps for drawing: the reduction unless another
// picture's, the statistics unless a bitmap's, the spares, the resampler's
// rows.
void ReleaseWorkingMemory() {
    if (reduction.picture == nullptr) reduction.image = PixelImage{};
    if (sharedStatistics.bitmap == nullptr) sharedStatistics.statistics = PaletteStatistics{};
    std::vector<std::vector<uint8_t>>().swap(spareBuffers);
    ReleaseResamplerMemory();
}

}  // namespace

void StartImaging() { KeepFreedBlocksForReuse(); }
void StopImaging() {}
bool ImagingAvailable() { return true; }

void MeasurePicture(const Picture& picture, int32_t* width, int32_t* height) {
    const DecodedPicture* decoded = PictureOf(picture);
    if (decoded == nullptr) return;
    if (width != nullptr) *width = decoded->width;
    if (height != nullptr) *height = decoded->height;
}

void ReleasePicture(Picture* picture) {
    if (picture == nullptr || picture->handle == nullptr) return;
    if (reduction.picture == picture->handle) reduction.picture = nullptr;
    FreeDecodedPicture(picture);
    ReleaseWorkingMemory();
}

Canvas MakeCanvas(int32_t side) {
    Canvas canvas;
    if (side <= 0 || int64_t{side} * side > kMaxPicturePixels) return canvas;
    auto image = std::make_unique<PixelImage>();
    image->width = side;
    image->height = side;
    image->bgra = TakeBuffer();
    image->bgra.assign(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 0);
    canvas.handle = Hand(std::move(image));
    return canvas;
}

bool DrawPicture(Canvas canvas, const Picture& picture, const Rect& source, const Rect& drawn) {
    const DecodedPicture* decoded = PictureOf(picture);
    if (canvas.handle == nullptr || decoded == nullptr) return false;
    PixelImage* target = static_cast<PixelImage*>(canvas.handle);
    const PixelImage* reduced = ReductionFor(*decoded, source, drawn);
    if (reduced != nullptr) {
        ResampleBicubic(*reduced, Rect{0, 0, reduced->width, reduced->height}, 1, target, drawn);
    } else {
        ResampleBicubic(decoded->pixels, source, decoded->shrink, target, drawn);
    }
    return true;
}

void ReleaseCanvas(Canvas* canvas) {
    if (canvas != nullptr) ReclaimImage(&canvas->handle);
}

RenderedBitmap MakeRenderedBitmap(Canvas canvas) {
    RenderedBitmap bitmap;
    if (canvas.handle == nullptr) return bitmap;
    const PixelImage& drawn = *static_cast<const PixelImage*>(canvas.handle);
    auto image = std::make_unique<PixelImage>();
    image->width = drawn.width;
    image->height = drawn.height;
    image->bgra = TakeBuffer();
    image->bgra.assign(drawn.bgra.begin(), drawn.bgra.end());
    bitmap.handle = Hand(std::move(image));
    return bitmap;
}

void DescribeBitmap(RenderedBitmap bitmap, int32_t* width, int32_t* height) {
    const PixelImage* image = static_cast<const PixelImage*>(bitmap.handle);
    if (width != nullptr) *width = image != nullptr ? image->width : 0;
    if (height != nullptr) *height = image != nullptr ? image->height : 0;
}

void ReleaseRenderedBitmap(RenderedBitmap* bitmap) {
    if (bitmap == nullptr) return;
    if (sharedStatistics.bitmap == bitmap->handle) sharedStatistics.bitmap = nullptr;
    ReclaimImage(&bitmap->handle);
}

DrawingContexts OpenDrawingContexts() {
    DrawingContexts contexts;
    contexts.screen.handle = Hand(std::make_unique<ScreenContext>());
    auto memory = std::make_unique<MemoryContext>();
    memory->selected = &memory->stockObject;
    contexts.memory.handle = Hand(std::move(memory));
    return contexts;
}

void CloseDrawingContexts(DrawingContexts* contexts) {
    if (contexts == nullptr) return;
    Reclaim<MemoryContext>(&contexts->memory.handle);
    Reclaim<ScreenContext>(&contexts->screen.handle);
}

void* SelectIntoMemoryContext(const DrawingContexts& contexts, RenderedBitmap bitmap) {
    MemoryContext* memory = static_cast<MemoryContext*>(contexts.memory.handle);
    if (memory == nullptr || bitmap.handle == nullptr) return nullptr;
    void* previous = memory->selected;
    memory->selected = bitmap.handle;
    return previous;
}

void RestoreMemoryContext(const DrawingContexts& contexts, void* previous) {
    MemoryContext* memory = static_cast<MemoryContext*>(contexts.memory.handle);
    if (memory == nullptr || previous == nullptr) return;
    memory->selected = previous;
}

bool FetchBitmapBits(DeviceContext dc, RenderedBitmap bitmap, DibInfo* info, uint8_t* bits) {
    const PixelImage* image = static_cast<const PixelImage*>(bitmap.handle);
    if (dc.handle == nullptr || image == nullptr || info == nullptr || bits == nullptr) return false;
    // Only the whole bitmap, bottom-up, is asked for; anything else is left as it was.
    if (info->width != image->width || info->height != image->height) return false;
    if (info->bitCount == 32) {
        CopyBottomUp(*image, bits);
    } else if (info->bitCount == 8 || info->bitCount == 4) {
        if (sharedStatistics.bitmap != image) {
            GatherPaletteStatistics(*image, &sharedStatistics.statistics);
            sharedStatistics.bitmap = image;
        }
        ReduceToPalette(*image, &sharedStatistics.statistics, info->bitCount, info->colours, bits);
    } else {
        return false;
    }
    info->sizeImage = static_cast<uint32_t>(DibRowBytes(image->width, info->bitCount) * static_cast<size_t>(image->height));
    return true;
}
