// The imaging seam without GDI+: libjpeg-turbo (the TurboJPEG API) decodes,
// the project's own resampler draws, the project's own palette reduction
// makes the 8- and 4-bit images. Handles point to plain structs owned by the
// caller until released; nothing is shared between conversions, so any
// number of threads may convert at once. Each thread keeps its working
// memory from file to file.
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imaging.h"
#include "platform/palette.h"
#include "platform/resampler.h"

namespace {

// Larger files are refused unread: no photo's JPEG comes near 1 GiB.
constexpr size_t kMaxFileBytes = size_t{1} << 30;
constexpr size_t kReadChunkBytes = size_t{1} << 20;

// DCT scaling decodes a large photo at 1/2, 1/4 or 1/8 of its size, but only
// while its smaller side keeps twice the 256 pixels of the largest icon: the
// centred square that Crop draws, and every side in Shrink, still shrinks by
// 2 or more from real detail.
constexpr int64_t kMinDecodedSide = 512;
constexpr int32_t kDctShrinks[] = {8, 4, 2};

struct DecodedPicture {
    int32_t width = 0;   // full size, as the file's header gives it
    int32_t height = 0;
    int32_t shrink = 1;  // pixels holds a decode at 1/shrink of the full size
    PixelImage pixels;
};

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

// Reads the whole file in bounded chunks; false when it cannot be opened or
// read, or reaches kMaxFileBytes.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    bool ok = true;
    for (;;) {
        const size_t used = bytes->size();
        if (used >= kMaxFileBytes) {
            ok = false;
            break;
        }
        bytes->resize(used + kReadChunkBytes);
        const size_t got = std::fread(bytes->data() + used, 1, kReadChunkBytes, file);
        bytes->resize(used + got);
        if (got < kReadChunkBytes) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

uint32_t ReadU16BE(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

// Whether the markers before the first scan include Adobe's APP14, whose
// writers store CMYK inverted (255 = no ink); libjpeg passes the values on
// as stored, so the inversion is ours to undo.
bool HasAdobeMarker(const std::vector<uint8_t>& jpeg) {
    static const uint8_t kAdobe[] = {'A', 'd', 'o', 'b', 'e'};
    size_t at = 2;  // past SOI
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return false;
        const uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // scan or end: headers are over
        const size_t length = ReadU16BE(&jpeg[at + 2]);
        if (length < 2 || at + 2 + length > jpeg.size()) return false;
        if (marker == 0xEE && length >= 2 + sizeof kAdobe &&
            std::memcmp(&jpeg[at + 4], kAdobe, sizeof kAdobe) == 0)
            return true;
        at += 2 + length;
    }
    return false;
}

uint8_t InkProduct(uint8_t colour, uint8_t black) { return static_cast<uint8_t>((colour * black + 127) / 255); }

// CMYK (in the 255-is-no-ink form) to opaque blue, green, red, alpha, in place.
void CmykToBgra(std::vector<uint8_t>* pixels, bool inverted) {
    for (size_t i = 0; i + 4 <= pixels->size(); i += 4) {
        uint8_t* p = &(*pixels)[i];
        uint8_t c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = static_cast<uint8_t>(255 - c);
            m = static_cast<uint8_t>(255 - m);
            y = static_cast<uint8_t>(255 - y);
            k = static_cast<uint8_t>(255 - k);
        }
        p[0] = InkProduct(y, k);
        p[1] = InkProduct(m, k);
        p[2] = InkProduct(c, k);
        p[3] = 255;
    }
}

int32_t ChooseShrink(int32_t width, int32_t height) {
    for (int32_t shrink : kDctShrinks)
        if (std::min(width, height) / shrink >= kMinDecodedSide) return shrink;
    return 1;
}

int32_t ScaledSize(int32_t size, int32_t shrink) { return (size + shrink - 1) / shrink; }

// Decodes the JPEG in bytes with the decompressor tj. Any libjpeg warning
// (truncated or corrupt data) counts as a failure: a half-grey picture is
// not a picture.
Picture DecodeJpeg(tjhandle tj, const std::vector<uint8_t>& bytes) {
    Picture picture;
    picture.failure = DecodeFailure::kUnreadable;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj, bytes.data(), bytes.size(), &width, &height, &subsampling, &colourspace) != 0)
        return picture;
    if (width <= 0 || height <= 0) return picture;
    if (int64_t{width} * height > kMaxPicturePixels) {
        picture.failure = DecodeFailure::kTooLarge;
        return picture;
    }
    auto decoded = std::make_unique<DecodedPicture>();
    decoded->width = width;
    decoded->height = height;
    decoded->shrink = ChooseShrink(width, height);
    PixelImage& pixels = decoded->pixels;
    pixels.width = ScaledSize(width, decoded->shrink);
    pixels.height = ScaledSize(height, decoded->shrink);
    pixels.bgra.resize(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height) * 4);
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    if (tjDecompress2(tj, bytes.data(), bytes.size(), pixels.bgra.data(), pixels.width, pixels.width * 4,
                      pixels.height, cmyk ? TJPF_CMYK : TJPF_BGRA, TJFLAG_STOPONWARNING) != 0)
        return picture;
    if (cmyk) CmykToBgra(&pixels.bgra, HasAdobeMarker(bytes));
    picture.handle = Hand(std::move(decoded));
    picture.failure = DecodeFailure::kNone;
    return picture;
}

const DecodedPicture* PictureOf(const Picture& picture) { return static_cast<const DecodedPicture*>(picture.handle); }

// ---- What a thread keeps from one side, and one file, to the next.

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
// file to file, so that their memory (and that of the pixel buffers below) is
// not made and zeroed afresh for every file. Each belongs to the picture or
// bitmap it names, which is made, drawn or reduced, and released on this
// thread.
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

}  // namespace

void StartImaging() {}
void StopImaging() {}

Picture DecodePicture(const char* path) {
    Picture picture;
    picture.failure = DecodeFailure::kUnreadable;
    std::vector<uint8_t> bytes;
    if (path == nullptr || !ReadWholeFile(path, &bytes) || bytes.empty()) return picture;
    tjhandle tj = tjInitDecompress();
    if (tj != nullptr) {
        picture = DecodeJpeg(tj, bytes);
        tjDestroy(tj);
    }
    return picture;
}

void MeasurePicture(const Picture& picture, int32_t* width, int32_t* height) {
    const DecodedPicture* decoded = PictureOf(picture);
    if (decoded == nullptr) return;
    if (width != nullptr) *width = decoded->width;
    if (height != nullptr) *height = decoded->height;
}

void ReleasePicture(Picture* picture) {
    if (picture == nullptr) return;
    if (reduction.picture == picture->handle) reduction.picture = nullptr;
    Reclaim<DecodedPicture>(&picture->handle);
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

void DrawPicture(Canvas canvas, const Picture& picture, const Rect& source, const Rect& drawn) {
    const DecodedPicture* decoded = PictureOf(picture);
    if (canvas.handle == nullptr || decoded == nullptr) return;
    PixelImage* target = static_cast<PixelImage*>(canvas.handle);
    const PixelImage* reduced = ReductionFor(*decoded, source, drawn);
    if (reduced != nullptr) {
        ResampleBicubic(*reduced, Rect{0, 0, reduced->width, reduced->height}, 1, target, drawn);
    } else {
        ResampleBicubic(decoded->pixels, source, decoded->shrink, target, drawn);
    }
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
