#include "platform/imaging_libjpeg/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/imaging_libjpeg/decode_plan.h"
#include "platform/imaging_libjpeg/decode_state.h"
#include "platform/imaging_libjpeg/jpeg_source.h"
#include "platform/imaging_libjpeg/png_decoder.h"
#include "platform/imaging_libjpeg/upright.h"
#include "platform/memory_budget.h"
#include "platform/orientation.h"
#include "platform/picture_format.h"
#include "platform/text.h"

namespace {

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

// From the header: PlanDecode decodes CMYK and YCCK files to CMYK.
StoredColours StoredColoursOf(const jpeg_decompress_struct& jpeg) {
    if (jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK) {
        return jpeg.saw_Adobe_marker ? StoredColours::kInvertedCmyk : StoredColours::kCmyk;
    }
    return jpeg.jpeg_color_space == JCS_GRAYSCALE ? StoredColours::kGrey : StoredColours::kRgb;
}

extern "C" {

[[noreturn]] void OnJpegError(j_common_ptr jpeg) {
    std::longjmp(reinterpret_cast<JpegErrors*>(jpeg->err)->exit, 1);
}

// libjpeg's own error: its words are kept for the failure's detail.
[[noreturn]] void OnLibjpegError(j_common_ptr jpeg) {
    auto* state = static_cast<DecodeState*>(jpeg->client_data);
    if (state != nullptr) (*jpeg->err->format_message)(jpeg, state->message);
    OnJpegError(jpeg);
}

// Any warning (truncated or corrupt data) fails the decode: a half-grey
// picture is not a picture. Trace messages (level 0 and up) are dropped.
void OnJpegMessage(j_common_ptr jpeg, int level) {
    if (level < 0) OnLibjpegError(jpeg);
}

// libjpeg's progress monitor, between scans and rows.
void CheckAbandoned(j_common_ptr jpeg) {
    FollowVerdict(static_cast<DecodeState*>(jpeg->client_data), JudgeAbandoned());
}

}  // extern "C"

constexpr size_t kNoHeader = SIZE_MAX;

// Reads the header from the start of input: with keepProfile, the profile
// whole (state->profile and its problem), else its chunks only measured.
// The profile's bytes (0 for none, or one past its limit); kNoHeader when
// there is no header.
size_t ReadHeader(DecodeState* state, const JpegInput& input, bool keepProfile) {
    jpeg_decompress_struct* jpeg = &state->jpeg;
    jpeg_abort_decompress(jpeg);
    if (input.file != nullptr && std::fseek(input.file, 0, SEEK_SET) != 0) return kNoHeader;
    state->headerRead = false;
    state->exifSeen = false;
    state->orientation = 1;
    state->walk = MarkerWalk{};
    state->profileChunks = ProfileChunks{};
    state->profileChunks.keepBytes = keepProfile;
    SetSource(state, input);
    if (jpeg_read_header(jpeg, TRUE) != JPEG_HEADER_OK) return kNoHeader;
    state->headerRead = true;
    state->profile = AssembleProfile(state->profileChunks, &state->profileProblem);
    const size_t bytes = state->profileChunks.tooLarge ? 0 : state->profileChunks.totalBytes;
    state->profileChunks = ProfileChunks{};
    // Without colour management the profile is only described: none is ignored.
    if (!state->manageColour) state->profileProblem = ProfileProblem::kNone;
    return bytes;
}

// Gives back bytes of the decode's reservation that it turns out not to need.
void GiveBackReserved(DecodeState* state, size_t bytes) {
    const size_t given = std::min(bytes, state->reservedBytes);
    ReleaseMemory(given);
    state->reservedBytes -= given;
}

// The decode itself. libjpeg's errors jump back to the setjmp here; what
// they leave behind (the decompressor, the reservation, the pixels) is in
// state, for the caller to release.
bool RunDecode(DecodeState* state, const JpegInput& input) {
    jpeg_decompress_struct* jpeg = &state->jpeg;
    jpeg->err = jpeg_std_error(&state->errors.manager);
    state->errors.manager.error_exit = OnLibjpegError;
    state->errors.manager.emit_message = OnJpegMessage;
    if (setjmp(state->errors.exit) != 0) return false;
    if (!state->created) {
        jpeg->client_data = state;  // before: creating keeps it, and its errors need it
        jpeg_create_decompress(jpeg);
        state->created = true;
        // Beyond the estimate, libjpeg's own limit for its whole-picture buffers.
        jpeg->mem->max_memory_to_use = static_cast<long>(kMaxDecodeBytes);
        state->progress.progress_monitor = CheckAbandoned;
        jpeg->progress = &state->progress;
        SetMarkerReaders(state);
    }
    // The header is read once with its profile only measured, so that the
    // reservation counts the profile's bytes before they are held, and
    // once more after it, keeping them.
    const size_t profileBytes = ReadHeader(state, input, false);
    if (profileBytes == kNoHeader) return false;
    const bool turned = NeedsTurning(state->orientation);
    const size_t capBytes = TransformCapBytes(profileBytes, MemoryBudget());
    const DecodeFailure planned =
        PlanDecode(jpeg, turned, ProfileWorkingBytes(profileBytes, MemoryBudget()), &state->neededBytes);
    if (planned != DecodeFailure::kNone) {
        state->failure = planned;
        return false;
    }

    // Jobs wait here for room rather than all allocating at once; one that
    // waited past AbandonDecodes does not begin.
    ReserveMemory(state->neededBytes);
    state->reservedBytes = state->neededBytes;
    if (profileBytes > 0) {
        if (ReadHeader(state, input, true) == kNoHeader) return false;
        size_t sameBytes = 0;
        PlanDecode(jpeg, turned, 0, &sameBytes);  // the header's second reading unset the plan
        if (KeepsTransformFor(state->profile, StoredColoursOf(*jpeg))) GiveBackReserved(state, capBytes);
    }
    FollowVerdict(state, JudgeAbandoned());
    if (!state->manageColour) {
        // Told, not converted: described within the reservation, which
        // counted it, then dropped.
        DescribeConvertibleProfile(state->profile, StoredColoursOf(*jpeg), state->keptProfile,
                                   sizeof state->keptProfile);
        state->profile = {};
    }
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

// The format of the file's first bytes; the file is read again from its
// start.
SniffedFormat SniffFileFormat(FILE* file) {
    uint8_t head[kSignatureBytes] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    return SniffPictureFormat(head, got);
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
    state->neededBytes = 0;
    state->reservedBytes = 0;
    state->failure = DecodeFailure::kUnreadable;
    state->message[0] = '\0';
    state->keptProfile[0] = '\0';
    state->decoded.reset();
    const bool decodedOk = RunDecode(state, input);
    jpeg_abort_decompress(&state->jpeg);
    // The profile's bytes go with the picture; the next file may have none.
    state->profileChunks = ProfileChunks{};
    state->profile = {};
    Picture picture;
    picture.failure = state->failure;
    picture.note = ProfileNote(state->profileProblem);
    state->profileProblem = ProfileProblem::kNone;
    if (!decodedOk && state->failure == DecodeFailure::kUnreadable) {
        CopyText(picture.detail, sizeof picture.detail, state->message);
    }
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
        CopyText(picture.keptProfile, sizeof picture.keptProfile, state->keptProfile);
    }
    state->decoded.reset();  // a failed decode's pixels are freed before their bytes are released
    ReleaseMemory(state->reservedBytes);
    return picture;
}

}  // namespace

void LeaveDecode(DecodeState* state) { OnJpegError(reinterpret_cast<j_common_ptr>(&state->jpeg)); }

void FollowVerdict(DecodeState* state, DecodeFailure verdict) {
    if (verdict == DecodeFailure::kNone) return;
    state->failure = verdict;
    LeaveDecode(state);
}

Picture DecodePicture(const char* path, const DecodeOptions& options) {
    Picture picture;
    FileFacts facts;
    FILE* file = OpenPictureFile(path, &picture.failure, &facts);
    if (file == nullptr) return picture;
    ReadInLargeSteps(file, facts.sizeBytes);
    // What the file holds decides, not its name.
    const SniffedFormat sniffed = SniffFileFormat(file);
    if (sniffed.format == PictureFormat::kPng) {
        picture = DecodePng(file);
    } else if (sniffed.format == PictureFormat::kOther) {
        picture.failure = DecodeFailure::kUnreadable;
        std::snprintf(picture.detail, sizeof picture.detail, "not a JPEG: %s", sniffed.name);
    } else {
        JpegInput input;
        input.file = file;
        // One decompressor per thread, kept from file to file.
        thread_local std::unique_ptr<DecodeState> state = MakeDecodeState();
        picture = DecodeJpeg(state.get(), input, options);
    }
    // As the file was opened, before a byte was read: a picture changed
    // while it converts keeps a newer time than its icon.
    picture.modifiedNanoseconds = facts.modifiedNanoseconds;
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

void FreeDecodedPicture(Picture* picture) {
    std::unique_ptr<DecodedPicture> decoded(static_cast<DecodedPicture*>(picture->handle));
    picture->handle = nullptr;
    const size_t reservedBytes = decoded->reservedBytes;
    decoded.reset();  // freed first: what the thread keeps of it is then counted
    ReleaseMemory(reservedBytes);
}
