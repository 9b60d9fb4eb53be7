#include "platform/portable/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/jpeg_markers.h"
#include "platform/memory_budget.h"
#include "platform/portable/colour_profile.h"
#include "platform/portable/orientation.h"

namespace {

// Set by AbandonDecodes on whichever thread gives up the run; read by every
// decode between its scans and rows and whenever it reads.
std::atomic<bool> decodesAbandoned{false};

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

// An APP1 or APP2 marker holds at most this much after its length.
constexpr size_t kMaxMarkerBytes = 65533;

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

StoredColours StoredColoursOf(const jpeg_decompress_struct& jpeg) {
    if (jpeg.out_color_space == JCS_CMYK) {
        return jpeg.saw_Adobe_marker ? StoredColours::kInvertedCmyk : StoredColours::kCmyk;
    }
    return jpeg.jpeg_color_space == JCS_GRAYSCALE ? StoredColours::kGrey : StoredColours::kRgb;
}

int32_t ChooseShrink(int32_t width, int32_t height) {
    for (int32_t shrink : kDctShrinks)
        if (std::min(width, height) / shrink >= kMinDecodedSide) return shrink;
    return 1;
}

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
    jpeg_progress_mgr progress;  // called between scans and rows
    boolean (*fill)(j_decompress_ptr) = nullptr;  // the source's own, which FillAndWalk calls
    MarkerWalk walk;  // over the bytes the source has read
    bool created = false;  // jpeg has been made, and is set up as RunDecode sets it up
    bool upright = false;
    bool manageColour = false;
    bool headerRead = false;  // APP1 and APP2 markers after the header no longer count
    bool exifSeen = false;
    int orientation = 1;
    ProfileChunks profileChunks;   // the header's ICC profile, gathered when colour is managed
    std::vector<uint8_t> profile;  // made of them once the header is read
    ProfileProblem profileProblem = ProfileProblem::kNone;  // why it was ignored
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

// A decode leaves through the error path, with failure as its reason.
[[noreturn]] void RefuseDecode(DecodeState* state, DecodeFailure failure) {
    state->failure = failure;
    LeaveDecode(reinterpret_cast<j_common_ptr>(&state->jpeg));
}

void LeaveIfAbandoned(DecodeState* state) {
    if (decodesAbandoned.load()) RefuseDecode(state, DecodeFailure::kAbandoned);
}

// Walks what the source holds now, which it has not walked before: a file
// of too many scans is refused once the scan past the limit has been read,
// which is usually long before libjpeg decodes the scans before it.
void WalkSource(DecodeState* state) {
    const jpeg_source_mgr* source = state->jpeg.src;
    WalkMarkers(&state->walk, source->next_input_byte, source->bytes_in_buffer);
    if (state->walk.end == MarkerWalkEnd::kTooManyScans) RefuseDecode(state, DecodeFailure::kTooManyScans);
}

// libjpeg has decoded all of the last scan it began and wanted more bytes,
// and those bytes hold no marker: they lie behind the scan's data, where
// libjpeg looks for the next marker and would skip them (gigabytes of
// padding behind a file without its end marker) before it warned.
bool PastLastScan(const DecodeState& state) {
    const jpeg_decompress_struct& jpeg = state.jpeg;
    return InScanData(state.walk) && state.walk.scans == jpeg.input_scan_number &&
           jpeg.input_iMCU_row >= jpeg.total_iMCU_rows;
}

extern "C" {

void CheckAbandoned(j_common_ptr jpeg) {
    LeaveIfAbandoned(static_cast<DecodeState*>(jpeg->client_data));
}

// The source's own fill, every time libjpeg wants more bytes, and the walk
// over them.
boolean FillAndWalk(j_decompress_ptr jpeg) {
    DecodeState* state = static_cast<DecodeState*>(jpeg->client_data);
    LeaveIfAbandoned(state);
    const boolean filled = state->fill(jpeg);
    WalkSource(state);
    if (PastLastScan(*state)) RefuseDecode(state, DecodeFailure::kUnreadable);
    return filled;
}

}  // extern "C"

// Reads from input, through FillAndWalk. A buffer is the source's whole
// content from the start, and walked at once.
void SetSource(DecodeState* state, const JpegInput& input) {
    jpeg_decompress_struct* jpeg = &state->jpeg;
    if (input.file != nullptr) {
        jpeg_stdio_src(jpeg, input.file);
    } else {
        jpeg_mem_src(jpeg, input.bytes, static_cast<unsigned long>(input.size));
    }
    state->fill = jpeg->src->fill_input_buffer;
    jpeg->src->fill_input_buffer = FillAndWalk;
    WalkSource(state);
}

// One byte of a marker's data through the source, which for a file and a
// buffer never suspends: at their end it warns, and the warning leaves.
uint8_t NextMarkerByte(j_decompress_ptr jpeg) {
    jpeg_source_mgr* source = jpeg->src;
    if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(jpeg)) LeaveDecode(reinterpret_cast<j_common_ptr>(jpeg));
    --source->bytes_in_buffer;
    return *source->next_input_byte++;
}

// Reads the data of the marker under way into state's one fixed buffer
// when wanted, so that a file made of many markers keeps no more in memory
// than one, or skips it; the bytes kept.
size_t ReadMarkerData(j_decompress_ptr jpeg, DecodeState* state, bool wanted) {
    const uint8_t high = NextMarkerByte(jpeg);
    const size_t length = size_t{high} << 8 | NextMarkerByte(jpeg);
    if (length < 2) LeaveDecode(reinterpret_cast<j_common_ptr>(jpeg));
    const size_t kept = wanted ? length - 2 : 0;
    for (size_t i = 0; i < kept; ++i) state->marker[i] = NextMarkerByte(jpeg);
    if (length - 2 > kept) jpeg->src->skip_input_data(jpeg, static_cast<long>(length - 2 - kept));
    return kept;
}

// APP1: the first EXIF block of the header gives the orientation.
extern "C" boolean ReadApp1Marker(j_decompress_ptr jpeg) {
    DecodeState* state = static_cast<DecodeState*>(jpeg->client_data);
    const bool wanted = state->upright && !state->headerRead && !state->exifSeen;
    const size_t kept = ReadMarkerData(jpeg, state, wanted);
    static const uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (wanted && kept >= sizeof kExif && std::memcmp(state->marker, kExif, sizeof kExif) == 0) {
        state->exifSeen = true;
        state->orientation = ReadExifOrientation(state->marker, kept);
    }
    return TRUE;
}

// APP2: the header's ICC_PROFILE chunks, kept (up to kMaxProfileBytes) only
// when colour is managed. libjpeg's own jpeg_save_markers would keep every
// APP2 marker of the file whole, however many.
extern "C" boolean ReadApp2Marker(j_decompress_ptr jpeg) {
    DecodeState* state = static_cast<DecodeState*>(jpeg->client_data);
    const bool wanted = state->manageColour && !state->headerRead;
    const size_t kept = ReadMarkerData(jpeg, state, wanted);
    if (wanted) AddProfileChunk(&state->profileChunks, state->marker, kept);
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
    state->neededBytes =
        EstimateDecodeBytes(jpeg, NeedsTurning(state->orientation)) + ProfileWorkingBytes(state->profile.size());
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
        state->progress.progress_monitor = CheckAbandoned;
        jpeg->progress = &state->progress;
        jpeg_set_marker_processor(jpeg, JPEG_APP0 + 1, ReadApp1Marker);
        jpeg_set_marker_processor(jpeg, JPEG_APP0 + 2, ReadApp2Marker);
    }
    SetSource(state, input);
    if (jpeg_read_header(jpeg, TRUE) != JPEG_HEADER_OK) return false;
    state->headerRead = true;
    state->profile = AssembleProfile(state->profileChunks, &state->profileProblem);
    if (!PlanDecode(state)) return false;

    // Jobs wait here for room rather than all allocating at once; one that
    // waited past AbandonDecodes does not begin.
    ReserveMemory(state->neededBytes);
    state->reservedBytes = state->neededBytes;
    LeaveIfAbandoned(state);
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
    // With its last row the picture is whole: what follows in the file (the
    // end marker, or gigabytes of padding without one) is not read.
    // At the DCT scale decoded, before the picture is turned upright.
    const ColourConversion colour = ConvertToSrgb(state->profile, StoredColoursOf(*jpeg), &pixels);
    if (colour.problem != ProfileProblem::kNone) state->profileProblem = colour.problem;
    if (!colour.converted && jpeg->out_color_space == JCS_CMYK) CmykToBgra(&pixels.bgra, jpeg->saw_Adobe_marker != 0);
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
Picture DecodeJpeg(DecodeState* state, const JpegInput& input, const DecodeOptions& options) {
    state->upright = options.upright;
    state->manageColour = options.manageColour;
    state->headerRead = false;
    state->exifSeen = false;
    state->orientation = 1;
    state->neededBytes = 0;
    state->reservedBytes = 0;
    state->failure = DecodeFailure::kUnreadable;
    state->walk = MarkerWalk{};
    state->decoded.reset();
    const bool decodedOk = RunDecode(state, input);
    jpeg_abort_decompress(&state->jpeg);
    // The profile's bytes go with the picture; the next file may have none.
    state->profileChunks = ProfileChunks{};
    state->profile = {};
    state->profileProblem = ProfileProblem::kNone;
    Picture picture;
    picture.failure = state->failure;
    if (decodedOk) {
        DecodedPicture* decoded = state->decoded.get();
        if (NeedsTurning(state->orientation) && TurnUpright(&decoded->pixels, state->orientation)) {
            std::swap(decoded->width, decoded->height);
        }
        // The picture keeps its own bytes reserved; the decoder's go back now.
        decoded->reservedBytes = decoded->pixels.bgra.size();
        state->reservedBytes -= std::min(state->reservedBytes, decoded->reservedBytes);
        picture.handle = state->decoded.release();
        picture.failure = DecodeFailure::kNone;
    }
    state->decoded.reset();  // a failed decode's pixels are freed before their bytes are released
    ReleaseMemory(state->reservedBytes);
    return picture;
}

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

}  // namespace

Picture DecodePicture(const char* path, const DecodeOptions& options) {
    Picture picture;
    picture.failure = DecodeFailure::kUnreadable;
    if (path == nullptr) return picture;
    FileError error;
    FILE* file = OpenRegularFile(path, &error);
    if (file == nullptr) {
        picture.failure = DecodeFailureOfOpen(error.problem);
        return picture;
    }
    ReadInLargeSteps(file);
    JpegInput input;
    input.file = file;
    // One decompressor per thread, kept from file to file.
    thread_local std::unique_ptr<DecodeState> state = MakeDecodeState();
    picture = DecodeJpeg(state.get(), input, options);
    std::fclose(file);
    return picture;
}

Picture DecodePictureBytes(const uint8_t* bytes, size_t size, const DecodeOptions& options) {
    Picture picture;
    picture.failure = DecodeFailure::kUnreadable;
    if (bytes == nullptr || size == 0) return picture;
    JpegInput input;
    input.bytes = bytes;
    input.size = size;
    std::unique_ptr<DecodeState> state = MakeDecodeState();
    picture = DecodeJpeg(state.get(), input, options);
    return picture;
}

void AbandonDecodes() { decodesAbandoned.store(true); }

void FreeDecodedPicture(Picture* picture) {
    std::unique_ptr<DecodedPicture> decoded(static_cast<DecodedPicture*>(picture->handle));
    picture->handle = nullptr;
    const size_t reservedBytes = decoded->reservedBytes;
    decoded.reset();  // freed first: what the thread keeps of it is then counted
    ReleaseMemory(reservedBytes);
}
