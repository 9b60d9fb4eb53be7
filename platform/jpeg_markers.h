// A walk over the markers of a JPEG file, fed its bytes in pieces as they
// are read: it counts the scans, notes the frame's size and stops at the end
// of the image or at the first scan past kMaxScans, and notes where the
// header's EXIF block lies (platform/orientation.h reads it). It skips entropy-coded
// data at memory speed and decodes nothing. Both backends use it: the Win32
// one over a whole file before GDI+ sees it, the portable one over each
// buffer that libjpeg reads.
#pragma once

#include <cstddef>
#include <cstdint>

// A file of more scans than this is refused. A progressive file may repeat
// a scan any number of times and each one is a pass over every block of the
// picture, so a few kilobytes can cost minutes. libjpeg's own progressive
// script writes 10 scans, and libjpeg-turbo's tools offer this limit against
// this attack (djpeg -maxscans).
constexpr int32_t kMaxScans = 100;

enum class MarkerWalkEnd {
    kGoing,         // more bytes are wanted
    kEndOfImage,    // the end-of-image marker was reached
    kTooManyScans,  // the scan past kMaxScans began
    kNotJpeg,       // no start-of-image marker, or a segment length no decoder accepts
};

// Where the walk is between two pieces; plain data, zeroed to start.
struct MarkerWalk {
    MarkerWalkEnd end = MarkerWalkEnd::kGoing;
    int32_t scans = 0;  // start-of-scan markers met so far
    bool frameSeen = false;
    int32_t width = 0;  // of the first frame header; a height of 0 comes later (DNL)
    int32_t height = 0;
    // The data of the first APP1 marker before the first scan that begins
    // "Exif\0\0": its offset from the file's start (0: none met) and size.
    uint64_t exifAt = 0;
    uint32_t exifBytes = 0;

    uint8_t step = 0;     // what the next byte is (the .cpp's WalkStep)
    uint8_t marker = 0;   // of the segment being skipped
    uint32_t left = 0;    // bytes of that segment still to skip
    uint8_t frame[5] = {};  // precision, height and width of the first frame header
    uint32_t frameBytes = 0;
    uint64_t walked = 0;     // bytes walked so far
    uint64_t segmentAt = 0;  // where the data of the segment being skipped begins
    uint8_t signature[6] = {};  // the first bytes of an APP1 segment's data
    uint32_t signatureBytes = 0;
};

// Walks size more bytes of the file; does nothing once the walk has ended.
void WalkMarkers(MarkerWalk* walk, const uint8_t* bytes, size_t size);

// Whether the bytes walked last lie in the entropy-coded data of scan
// number walk.scans, with no 0xFF pending that might begin a marker.
bool InScanData(const MarkerWalk& walk);
