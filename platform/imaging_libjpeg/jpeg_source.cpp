#include "platform/imaging_libjpeg/jpeg_source.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/orientation.h"

namespace {

constexpr size_t kMaxReadStep = size_t{1} << 20;

// Walks what the source holds now, which it has not walked before: a file
// of too many scans is refused once the scan past the limit has been read,
// which is usually long before libjpeg decodes the scans before it.
void WalkSource(DecodeState* state) {
    const jpeg_source_mgr* source = state->jpeg.src;
    WalkMarkers(&state->walk, source->next_input_byte, source->bytes_in_buffer);
    FollowVerdict(state, JudgeScans(state->walk));
}

// Whether libjpeg has decoded all of the last scan it began: the bytes it
// wants next lie behind that scan's data, where it would look for the next
// marker (and skip gigabytes of padding behind a file without its end
// marker) before it warned.
bool LastScanDecoded(const jpeg_decompress_struct& jpeg) { return jpeg.input_iMCU_row >= jpeg.total_iMCU_rows; }

extern "C" {

// The source's own fill, every time libjpeg wants more bytes, and the walk
// over them.
boolean FillAndWalk(j_decompress_ptr jpeg) {
    DecodeState* state = static_cast<DecodeState*>(jpeg->client_data);
    FollowVerdict(state, JudgeAbandoned());
    const boolean filled = state->fill(jpeg);
    WalkSource(state);
    FollowVerdict(state, JudgeBytesPastLastScan(state->walk, jpeg->input_scan_number, LastScanDecoded(*jpeg)));
    return filled;
}

}  // extern "C"

// One byte of a marker's data through the source, which for a file and a
// buffer never suspends: at their end it warns, and the warning leaves.
uint8_t NextMarkerByte(DecodeState* state) {
    j_decompress_ptr jpeg = &state->jpeg;
    jpeg_source_mgr* source = jpeg->src;
    if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(jpeg)) LeaveDecode(state);
    --source->bytes_in_buffer;
    return *source->next_input_byte++;
}

// Reads the data of the marker under way into state's one fixed buffer
// when wanted, so that a file made of many markers keeps no more in memory
// than one, or skips it; the bytes kept.
size_t ReadMarkerData(DecodeState* state, bool wanted) {
    const uint8_t high = NextMarkerByte(state);
    const size_t length = size_t{high} << 8 | NextMarkerByte(state);
    if (length < 2) LeaveDecode(state);
    const size_t kept = wanted ? length - 2 : 0;
    for (size_t i = 0; i < kept; ++i) state->marker[i] = NextMarkerByte(state);
    if (length - 2 > kept) state->jpeg.src->skip_input_data(&state->jpeg, static_cast<long>(length - 2 - kept));
    return kept;
}

extern "C" {

// APP1: the first EXIF block of the header gives the orientation.
boolean ReadApp1Marker(j_decompress_ptr jpeg) {
    DecodeState* state = static_cast<DecodeState*>(jpeg->client_data);
    const bool wanted = state->upright && !state->headerRead && !state->exifSeen;
    const size_t kept = ReadMarkerData(state, wanted);
    static const uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (wanted && kept >= sizeof kExif && std::memcmp(state->marker, kExif, sizeof kExif) == 0) {
        state->exifSeen = true;
        state->orientation = ReadExifOrientation(state->marker, kept);
    }
    return TRUE;
}

// APP2: the header's ICC_PROFILE chunks, kept up to kMaxProfileBytes: to be
// converted when colour is managed, else described when it would have been.
// libjpeg's own jpeg_save_markers would keep every APP2 marker of the file
// whole, however many.
boolean ReadApp2Marker(j_decompress_ptr jpeg) {
    DecodeState* state = static_cast<DecodeState*>(jpeg->client_data);
    const bool wanted = !state->headerRead;
    const size_t kept = ReadMarkerData(state, wanted);
    if (wanted) AddProfileChunk(&state->profileChunks, state->marker, kept);
    return TRUE;
}

}  // extern "C"

}  // namespace

void ReadInLargeSteps(FILE* file, int64_t sizeBytes) {
    if (sizeBytes <= 0) return;
    thread_local std::vector<char> buffer;
    buffer.resize(std::min(static_cast<size_t>(sizeBytes), kMaxReadStep));
    setvbuf(file, buffer.data(), _IOFBF, buffer.size());
}

void SetMarkerReaders(DecodeState* state) {
    jpeg_set_marker_processor(&state->jpeg, JPEG_APP0 + 1, ReadApp1Marker);
    jpeg_set_marker_processor(&state->jpeg, JPEG_APP0 + 2, ReadApp2Marker);
}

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
