// The imaging seam without GDI+: libjpeg-turbo (the libjpeg API) decodes
// from the file as it is read, the project's own resampler draws, the
// project's own palette reduction makes the 8- and 4-bit images. Handles
// point to plain structs owned by the caller until released; nothing is
// shared between conversions but the memory budget, so any number of threads
// may convert at once. Each thread keeps its working memory from file to
// file.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <malloc.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "platform/imaging.h"
#include "platform/imaging_portable.h"
#include "platform/memory_budget.h"
#include "platform/palette.h"
#include "platform/resampler.h"

namespace {

// DCT scaling decodes a large photo at 1/2, 1/4 or 1/8 of its size, but only
// while its smaller side keeps twice the 256 pixels of the largest icon: the
// centred square that Crop draws, and every side in Shrink, still shrinks by
// 2 or more from real detail.
constexpr int64_t kMinDecodedSide = 512;
constexpr int32_t kDctShrinks[] = {8, 4, 2};

// The decoder's working rows and tables beside the coefficients: measured
// near 15 bytes per output column and component for 4:2:0 photos, counted
// here with room to spare, and a fixed part for the tables.
constexpr size_t kWorkingBytesPerColumn = 128;
constexpr size_t kWorkingBytes = size_t{1} << 20;

// An APP1 marker holds at most this much after its length.
constexpr size_t kMaxMarkerBytes = 65533;

struct DecodedPicture {
    int32_t width = 0;   // full size, as the file's header gives it, turned upright
    int32_t height = 0;
    int32_t shrink = 1;  // pixels holds a decode at 1/shrink of the full size
    PixelImage pixels;
    size_t reservedBytes = 0;  // held in the memory budget until released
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

uint8_t InkProduct(uint8_t colour, uint8_t black) { return static_cast<uint8_t>((colour * black + 127) / 255); }

// CMYK (in the 255-is-no-ink form) to opaque blue, green, red, alpha, in
// place. Adobe's writers store CMYK inverted, and libjpeg passes the values
// on as stored, so the inversion is ours to undo.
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

// --- EXIF orientation ---

// How each orientation's stored pixels give the upright picture: upright
// (x, y) reads stored (u, v) = swapped ? (y, x) : (x, y), then mirrored in
// u or v as the flags say. Index: the tag's value, 1 to 8.
struct Orientation {
    bool swapped;
    bool mirrorU;
    bool mirrorV;
};
constexpr Orientation kOrientations[] = {
    {false, false, false},  // 0: not a tag value, taken as 1
    {false, false, false},  // 1: as stored
    {false, true, false},   // 2: mirrored left to right
    {false, true, true},    // 3: turned half round
    {false, false, true},   // 4: mirrored top to bottom
    {true, false, false},   // 5: transposed
    {true, false, true},    // 6: to be turned a quarter clockwise
    {true, true, true},     // 7: transversed
    {true, true, false},    // 8: to be turned a quarter anticlockwise
};
static_assert(std::size(kOrientations) == 9, "the tag's values 1 to 8, and 0");

bool NeedsTurning(int orientation) { return orientation >= 2 && orientation <= 8; }

uint32_t ReadUnsigned(const uint8_t* p, size_t bytes, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= uint32_t{p[bigEndian ? i : bytes - 1 - i]} << (8 * (bytes - 1 - i));
    return value;
}

// The picture stood upright: a new buffer, the old one freed.
void TurnUpright(DecodedPicture* decoded, int orientation) {
    const Orientation& turn = kOrientations[orientation];
    const PixelImage& stored = decoded->pixels;
    PixelImage upright;
    upright.width = turn.swapped ? stored.height : stored.width;
    upright.height = turn.swapped ? stored.width : stored.height;
    upright.bgra.resize(stored.bgra.size());
    for (int32_t y = 0; y < upright.height; ++y) {
        for (int32_t x = 0; x < upright.width; ++x) {
            int32_t u = turn.swapped ? y : x;
            int32_t v = turn.swapped ? x : y;
            if (turn.mirrorU) u = stored.width - 1 - u;
            if (turn.mirrorV) v = stored.height - 1 - v;
            std::memcpy(&upright.bgra[(static_cast<size_t>(y) * static_cast<size_t>(upright.width) + x) * 4],
                        &stored.bgra[(static_cast<size_t>(v) * static_cast<size_t>(stored.width) + u) * 4], 4);
        }
    }
    decoded->pixels = std::move(upright);
    if (turn.swapped) std::swap(decoded->width, decoded->height);
}

// --- Decoding with libjpeg ---

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to RunDecode.
struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg hands back its address
    std::jmp_buf exit;
};

// Where the compressed bytes come from: a file, read as the decoder needs
// them, or a buffer.
struct JpegInput {
    FILE* file = nullptr;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Everything one decode owns, outside RunDecode's frame, so that a jump
// back there leaves nothing that needed destroying. The decompressor
// itself (jpeg, errors) may serve one decode after another: libjpeg frees a
// picture's memory when the picture is done and keeps its source and marker
// reader for the next.
struct DecodeState {
    jpeg_decompress_struct jpeg;
    JpegErrors errors;
    bool created = false;  // jpeg has been made, and is set up as RunDecode sets it up
    bool upright = false;
    bool headerRead = false;  // APP1 markers after the header no longer count
    bool exifSeen = false;
    int orientation = 1;
    uint8_t marker[kMaxMarkerBytes];
    size_t neededBytes = 0;  // the header's estimate
    size_t reservedBytes = 0;
    DecodeFailure failure = DecodeFailure::kUnreadable;
    std::unique_ptr<DecodedPicture> decoded;

    // A thread's decompressor lives as long as the thread; this frees it then.
    ~DecodeState() {
        if (created) jpeg_destroy_decompress(&jpeg);
    }
};

extern "C" {

[[noreturn]] void LeaveDecode(j_common_ptr jpeg) {
    std::longjmp(reinterpret_cast<JpegErrors*>(jpeg->err)->exit, 1);
}

// Any warning (truncated or corrupt data) fails the decode: a half-grey
// picture is not a picture. Trace messages (level 0 and up) are dropped.
void OnJpegMessage(j_common_ptr jpeg, int level) {
    if (level < 0) LeaveDecode(jpeg);
}

}  // extern "C"

// One byte of a marker's data through the source, which for a file and a
// buffer never suspends: at their end it warns, and the warning leaves.
uint8_t NextMarkerByte(j_decompress_ptr jpeg) {
    jpeg_source_mgr* source = jpeg->src;
    if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(jpeg)) LeaveDecode(reinterpret_cast<j_common_ptr>(jpeg));
    --source->bytes_in_buffer;
    return *source->next_input_byte++;
}

// APP1: the first EXIF block of the header gives the orientation; every
// APP1 is read through one fixed buffer, so that a file made of many keeps
// no more in memory than one.
extern "C" boolean ReadApp1Marker(j_decompress_ptr jpeg) {
    DecodeState* state = static_cast<DecodeState*>(jpeg->client_data);
    const uint8_t high = NextMarkerByte(jpeg);
    const size_t length = size_t{high} << 8 | NextMarkerByte(jpeg);
    if (length < 2) LeaveDecode(reinterpret_cast<j_common_ptr>(jpeg));
    const bool wanted = state->upright && !state->headerRead && !state->exifSeen;
    const size_t kept = wanted ? length - 2 : 0;
    for (size_t i = 0; i < kept; ++i) state->marker[i] = NextMarkerByte(jpeg);
    if (length - 2 > kept) jpeg->src->skip_input_data(jpeg, static_cast<long>(length - 2 - kept));
    static const uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (wanted && kept >= sizeof kExif && std::memcmp(state->marker, kExif, sizeof kExif) == 0) {
        state->exifSeen = true;
        state->orientation = ReadExifOrientation(state->marker, kept);
    }
    return TRUE;
}

// What the decode will take, from the header: the picture at its output
// size (twice while it is turned upright), the working rows, and for a file
// of several scans the coefficients of every block at full size, laid out
// as libjpeg lays them (rounded up to whole sampling units).
size_t EstimateDecodeBytes(const jpeg_decompress_struct& jpeg, bool turned) {
    const size_t pictureBytes = size_t{jpeg.output_width} * jpeg.output_height * 4;
    size_t bytes = pictureBytes * (turned ? 2 : 1) + kWorkingBytes +
                   kWorkingBytesPerColumn * jpeg.output_width * static_cast<size_t>(jpeg.num_components);
    if (jpeg.progressive_mode || jpeg.comps_in_scan < jpeg.num_components) {
        for (int c = 0; c < jpeg.num_components; ++c) {
            const jpeg_component_info& component = jpeg.comp_info[c];
            const size_t across = (component.width_in_blocks + component.h_samp_factor - 1) /
                                  component.h_samp_factor * component.h_samp_factor;
            const size_t down = (component.height_in_blocks + component.v_samp_factor - 1) /
                                component.v_samp_factor * component.v_samp_factor;
            bytes += across * down * sizeof(JBLOCK);
        }
    }
    return bytes;
}

// Sets the scale and output colours and judges the size; false, with the
// reason in state, when the picture is refused.
bool PlanDecode(DecodeState* state) {
    jpeg_decompress_struct& jpeg = state->jpeg;
    const int64_t width = jpeg.image_width;
    const int64_t height = jpeg.image_height;
    if (width <= 0 || height <= 0) return false;
    if (width * height > kMaxPicturePixels) {
        state->failure = DecodeFailure::kTooLarge;
        return false;
    }
    jpeg.scale_num = 1;
    jpeg.scale_denom = static_cast<unsigned>(ChooseShrink(static_cast<int32_t>(width), static_cast<int32_t>(height)));
    const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&jpeg);
    state->neededBytes = EstimateDecodeBytes(jpeg, NeedsTurning(state->orientation));
    if (state->neededBytes > kMaxDecodeBytes) {
        state->failure = DecodeFailure::kTooLarge;
        return false;
    }
    return true;
}

// The decode itself. libjpeg's errors jump back to the setjmp here; what
// they leave behind (the decompressor, the reservation, the pixels) is in
// state, for the caller to release.
bool RunDecode(DecodeState* state, const JpegInput& input) {
    jpeg_decompress_struct* jpeg = &state->jpeg;
    jpeg->err = jpeg_std_error(&state->errors.manager);
    state->errors.manager.error_exit = LeaveDecode;
    state->errors.manager.emit_message = OnJpegMessage;
    if (setjmp(state->errors.exit) != 0) return false;
    if (!state->created) {
        jpeg_create_decompress(jpeg);
        state->created = true;
        // Beyond the estimate, libjpeg's own limit for its whole-picture buffers.
        jpeg->mem->max_memory_to_use = static_cast<long>(kMaxDecodeBytes);
        jpeg->client_data = state;
        jpeg_set_marker_processor(jpeg, JPEG_APP0 + 1, ReadApp1Marker);
    }
    if (input.file != nullptr) {
        jpeg_stdio_src(jpeg, input.file);
    } else {
        jpeg_mem_src(jpeg, input.bytes, static_cast<unsigned long>(input.size));
    }
    if (jpeg_read_header(jpeg, TRUE) != JPEG_HEADER_OK) return false;
    state->headerRead = true;
    if (!PlanDecode(state)) return false;

    // Jobs wait here for room rather than all allocating at once.
    ReserveMemory(state->neededBytes);
    state->reservedBytes = state->neededBytes;
    state->decoded = std::make_unique<DecodedPicture>();
    DecodedPicture& decoded = *state->decoded;
    decoded.width = static_cast<int32_t>(jpeg->image_width);
    decoded.height = static_cast<int32_t>(jpeg->image_height);
    decoded.shrink = static_cast<int32_t>(jpeg->scale_denom);
    jpeg_start_decompress(jpeg);
    PixelImage& pixels = decoded.pixels;
    pixels.width = static_cast<int32_t>(jpeg->output_width);
    pixels.height = static_cast<int32_t>(jpeg->output_height);
    const size_t rowBytes = size_t{jpeg->output_width} * 4;  // BGRA or CMYK
    pixels.bgra.resize(rowBytes * jpeg->output_height);
    while (jpeg->output_scanline < jpeg->output_height) {
        JSAMPROW row = &pixels.bgra[jpeg->output_scanline * rowBytes];
        jpeg_read_scanlines(jpeg, &row, 1);
    }
    jpeg_finish_decompress(jpeg);
    if (jpeg->out_color_space == JCS_CMYK) CmykToBgra(&pixels.bgra, jpeg->saw_Adobe_marker != 0);
    return true;
}

// A decode state, its decompressor not yet made; large (a marker buffer):
// on the heap.
std::unique_ptr<DecodeState> MakeDecodeState() {
    auto state = std::make_unique<DecodeState>();
    std::memset(&state->jpeg, 0, sizeof state->jpeg);
    return state;
}

// Decodes with state's decompressor, made on first use, and leaves it ready
// for the next picture (jpeg_abort_decompress also after a failure).
Picture DecodeJpeg(DecodeState* state, const JpegInput& input, bool upright) {
    state->upright = upright;
    state->headerRead = false;
    state->exifSeen = false;
    state->orientation = 1;
    state->neededBytes = 0;
    state->reservedBytes = 0;
    state->failure = DecodeFailure::kUnreadable;
    state->decoded.reset();
    const bool decodedOk = RunDecode(state, input);
    jpeg_abort_decompress(&state->jpeg);
    Picture picture;
    picture.failure = state->failure;
    if (decodedOk) {
        DecodedPicture* decoded = state->decoded.get();
        if (NeedsTurning(state->orientation)) TurnUpright(decoded, state->orientation);
        // The picture keeps its own bytes reserved; the decoder's go back now.
        decoded->reservedBytes = decoded->pixels.bgra.size();
        state->reservedBytes -= std::min(state->reservedBytes, decoded->reservedBytes);
        picture.handle = Hand(std::move(state->decoded));
        picture.failure = DecodeFailure::kNone;
    }
    ReleaseMemory(state->reservedBytes);
    return picture;
}

const DecodedPicture* PictureOf(const Picture& picture) { return static_cast<const DecodedPicture*>(picture.handle); }

// The file is read in steps of its own size up to 1 MiB, through a buffer
// the thread keeps, rather than 4 KiB a call as stdio and libjpeg's source
// would: a photo in one or a few reads.
constexpr size_t kMaxReadStep = size_t{1} << 20;

void ReadInLargeSteps(FILE* file) {
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || info.st_size <= 0) return;
    thread_local std::vector<char> buffer;
    buffer.resize(std::min(static_cast<size_t>(info.st_size), kMaxReadStep));
    setvbuf(file, buffer.data(), _IOFBF, buffer.size());
}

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

// Large blocks (libjpeg's coefficients, a decoded picture) stay in the heap
// when freed, for the next file to reuse, instead of going back to the
// system, which maps and zeroes them afresh for every file (four thousand
// page faults a photo). Blocks beyond 64 MiB (the coefficients of a
// progressive photo of 30 megapixels and more) still do, so that what a
// thread keeps stays small beside the memory budget.
void StartImaging() {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}
void StopImaging() {}
bool ImagingAvailable() { return true; }

Picture DecodePicture(const char* path, bool upright) {
    Picture picture;
    picture.failure = DecodeFailure::kUnreadable;
    FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) return picture;
    ReadInLargeSteps(file);
    JpegInput input;
    input.file = file;
    // One decompressor per thread, kept from file to file.
    thread_local std::unique_ptr<DecodeState> state = MakeDecodeState();
    picture = DecodeJpeg(state.get(), input, upright);
    std::fclose(file);
    return picture;
}

Picture DecodePictureBytes(const uint8_t* bytes, size_t size, bool upright) {
    Picture picture;
    picture.failure = DecodeFailure::kUnreadable;
    if (bytes == nullptr || size == 0) return picture;
    JpegInput input;
    input.bytes = bytes;
    input.size = size;
    std::unique_ptr<DecodeState> state = MakeDecodeState();
    picture = DecodeJpeg(state.get(), input, upright);
    return picture;
}

int ReadExifOrientation(const uint8_t* data, size_t size) {
    // "Exif\0\0", then a TIFF header: byte order, 42, the first directory's
    // offset; each entry of 12 bytes is tag, type, count, value.
    constexpr size_t kTiff = 6;
    constexpr uint32_t kOrientationTag = 0x0112;
    constexpr uint32_t kShortType = 3;
    if (data == nullptr || size < kTiff + 8) return 1;
    const uint8_t* tiff = data + kTiff;
    const size_t tiffSize = size - kTiff;
    if (tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M')) return 1;
    const bool bigEndian = tiff[0] == 'M';
    if (ReadUnsigned(tiff + 2, 2, bigEndian) != 42) return 1;
    const uint64_t directory = ReadUnsigned(tiff + 4, 4, bigEndian);
    if (directory + 2 > tiffSize) return 1;
    const uint32_t entries = ReadUnsigned(tiff + directory, 2, bigEndian);
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t at = directory + 2 + 12 * i;
        if (at + 12 > tiffSize) break;
        if (ReadUnsigned(tiff + at, 2, bigEndian) != kOrientationTag) continue;
        if (ReadUnsigned(tiff + at + 2, 2, bigEndian) != kShortType || ReadUnsigned(tiff + at + 4, 4, bigEndian) != 1) return 1;
        const uint32_t value = ReadUnsigned(tiff + at + 8, 2, bigEndian);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

void MeasurePicture(const Picture& picture, int32_t* width, int32_t* height) {
    const DecodedPicture* decoded = PictureOf(picture);
    if (decoded == nullptr) return;
    if (width != nullptr) *width = decoded->width;
    if (height != nullptr) *height = decoded->height;
}

void ReleasePicture(Picture* picture) {
    if (picture == nullptr || picture->handle == nullptr) return;
    if (reduction.picture == picture->handle) reduction.picture = nullptr;
    ReleaseMemory(static_cast<DecodedPicture*>(picture->handle)->reservedBytes);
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
