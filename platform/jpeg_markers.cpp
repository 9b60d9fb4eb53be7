#include "platform/jpeg_markers.h"

#include <algorithm>
#include <cstring>

namespace {

enum WalkStep : uint8_t {
    kSoiFF,            // the file's first byte
    kSoiCode,
    kBetweenSegments,  // a 0xFF is due; other bytes are skipped, as libjpeg skips them
    kMarkerCode,       // after a 0xFF: a marker's code or a fill byte
    kLengthHigh,
    kLengthLow,
    kSegment,          // a segment's data, left bytes of it
    kEntropy,          // a scan's entropy-coded data
    kEntropyFF,        // a 0xFF in that data
};

constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};

// SOF0-SOF15 carry the frame size; C4 (DHT), C8 (JPG) and CC (DAC) share
// that range but are tables.
bool IsStartOfFrame(uint8_t code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Markers without a length: TEM and RST0-RST7.
bool IsStandalone(uint8_t code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

// Inside entropy-coded data 0xFF is followed by 0x00 (a stuffed 0xFF) or a
// restart marker, both part of the data, or by a further fill byte.
bool ContinuesEntropyData(uint8_t code) { return code == 0x00 || (code >= 0xD0 && code <= 0xD7) || code == 0xFF; }

void BeginMarker(MarkerWalk* walk, uint8_t code) {
    if (code == kEoi) {
        walk->end = MarkerWalkEnd::kEndOfImage;
    } else if (code == kSoi) {
        walk->end = MarkerWalkEnd::kNotJpeg;  // a second image inside the first
    } else if (IsStandalone(code)) {
        walk->step = kBetweenSegments;
    } else {
        if (code == kSos && ++walk->scans > kMaxScans) walk->end = MarkerWalkEnd::kTooManyScans;
        walk->marker = code;
        walk->step = kLengthHigh;
    }
}

void EndSegment(MarkerWalk* walk) {
    if (IsStartOfFrame(walk->marker) && !walk->frameSeen) {
        if (walk->frameBytes < sizeof walk->frame) {
            walk->end = MarkerWalkEnd::kNotJpeg;
            return;
        }
        walk->frameSeen = true;
        walk->height = walk->frame[1] << 8 | walk->frame[2];
        walk->width = walk->frame[3] << 8 | walk->frame[4];
    }
    walk->step = walk->marker == kSos ? kEntropy : kBetweenSegments;
}

void StartSegment(MarkerWalk* walk, uint32_t length) {
    if (length < 2) {
        walk->end = MarkerWalkEnd::kNotJpeg;
        return;
    }
    walk->left = length - 2;
    walk->frameBytes = 0;
    walk->segmentAt = walk->walked;
    walk->signatureBytes = 0;
    walk->step = kSegment;
    if (walk->left == 0) EndSegment(walk);
}

// Keeps the first bytes of the header's APP1 segments until one is the EXIF
// block, whose place and size the walk then notes.
void NoteExifBlock(MarkerWalk* walk, const uint8_t* bytes, size_t taken) {
    if (walk->marker != kApp1 || walk->exifAt != 0 || walk->scans > 0) return;
    const uint32_t before = walk->signatureBytes;
    const size_t kept = std::min<size_t>(taken, sizeof walk->signature - before);
    std::memcpy(walk->signature + before, bytes, kept);
    walk->signatureBytes += static_cast<uint32_t>(kept);
    if (before < sizeof kExifSignature && walk->signatureBytes == sizeof kExifSignature &&
        std::memcmp(walk->signature, kExifSignature, sizeof kExifSignature) == 0) {
        walk->exifAt = walk->segmentAt;
        walk->exifBytes = static_cast<uint32_t>(walk->walked - walk->segmentAt) + walk->left;
    }
}

// Bytes of the segment's data; the first frame header's first five are kept.
size_t SkipSegment(MarkerWalk* walk, const uint8_t* bytes, size_t size) {
    const size_t taken = std::min<size_t>(walk->left, size);
    if (IsStartOfFrame(walk->marker) && !walk->frameSeen) {
        const size_t kept = std::min<size_t>(taken, sizeof walk->frame - walk->frameBytes);
        std::memcpy(walk->frame + walk->frameBytes, bytes, kept);
        walk->frameBytes += static_cast<uint32_t>(kept);
    }
    NoteExifBlock(walk, bytes, taken);
    walk->left -= static_cast<uint32_t>(taken);
    if (walk->left == 0) EndSegment(walk);
    return taken;
}

// Entropy-coded data up to its next 0xFF, at the speed of memchr.
size_t SkipEntropyData(MarkerWalk* walk, const uint8_t* bytes, size_t size) {
    const void* ff = std::memchr(bytes, 0xFF, size);
    if (ff == nullptr) return size;
    walk->step = kEntropyFF;
    return static_cast<size_t>(static_cast<const uint8_t*>(ff) - bytes) + 1;
}

void WalkByte(MarkerWalk* walk, uint8_t byte) {
    switch (walk->step) {
        case kSoiFF:
            if (byte != 0xFF) walk->end = MarkerWalkEnd::kNotJpeg;
            walk->step = kSoiCode;
            break;
        case kSoiCode:
            if (byte != kSoi) walk->end = MarkerWalkEnd::kNotJpeg;
            walk->step = kBetweenSegments;
            break;
        case kBetweenSegments:
            if (byte == 0xFF) walk->step = kMarkerCode;
            break;
        case kMarkerCode:
            if (byte != 0xFF) BeginMarker(walk, byte);
            break;
        case kEntropyFF:
            if (ContinuesEntropyData(byte)) {
                walk->step = byte == 0xFF ? kEntropyFF : kEntropy;
            } else {
                BeginMarker(walk, byte);
            }
            break;
        case kLengthHigh:
            walk->left = uint32_t{byte} << 8;
            walk->step = kLengthLow;
            break;
        case kLengthLow:
            StartSegment(walk, walk->left | byte);
            break;
        default:
            break;
    }
}

}  // namespace

void WalkMarkers(MarkerWalk* walk, const uint8_t* bytes, size_t size) {
    size_t at = 0;
    while (at < size && walk->end == MarkerWalkEnd::kGoing) {
        if (walk->step == kSegment || walk->step == kEntropy) {
            const size_t taken = walk->step == kSegment ? SkipSegment(walk, bytes + at, size - at)
                                                        : SkipEntropyData(walk, bytes + at, size - at);
            at += taken;
            walk->walked += taken;
        } else {
            ++walk->walked;  // first: a segment that this byte starts begins behind it
            WalkByte(walk, bytes[at++]);
        }
    }
}

bool InScanData(const MarkerWalk& walk) { return walk.end == MarkerWalkEnd::kGoing && walk.step == kEntropy; }
