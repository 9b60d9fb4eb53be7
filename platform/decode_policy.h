// Every verdict on a picture's file that both backends give, before and while
// they decode it: only a regular file, no more pixels than kMaxPicturePixels,
// no more scans than kMaxScans, an end of image where a JPEG file must have
// one, and the one switch that abandons every decode. Each verdict is a
// DecodeFailure, kNone to go on; a backend asks at its own steps and keeps no
// rule of its own. Nothing here decodes, and nothing knows the run's reasons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/files.h"
#include "platform/jpeg_markers.h"

// A picture larger than this is refused before its pixels are allocated, so
// that a crafted header cannot make a conversion take gigabytes. 200 million
// pixels is a 16000 x 12500 photo, far beyond any camera's, and 800 MB as RGBA.
constexpr int64_t kMaxPicturePixels = 200000000;

// A picture whose decode would take more than this is refused from its
// header, before any of it is allocated: its pixels, the decoder's
// coefficients (a whole picture's worth for progressive files, however far
// DCT scaling shrinks the output) and its working rows. A progressive photo of
// 100 megapixels, far beyond any camera's, takes about 600 MB. A decoder that
// allocates out of sight (GDI+) is held by kMaxPicturePixels alone.
constexpr size_t kMaxDecodeBytes = size_t{1} << 30;

// Why a decode gave no picture.
enum class DecodeFailure {
    kNone,
    kUnreadable,        // cannot be read, not a picture, or truncated
    kTooLarge,          // the header asks for more than kMaxPicturePixels
    kTooManyScans,      // more than kMaxScans (platform/jpeg_markers.h)
    kNoSuchFile,        // gone since the walk found it
    kNotRegularFile,    // a folder, a FIFO, a device
    kTooManyOpenFiles,  // the process or the system has no descriptor left
    kAbandoned,         // AbandonDecodes was called while it ran or waited
};

// Opens the picture's file at path (ANSI text) to be read, a regular file
// only (OpenRegularFile), with its size and time in *facts. Null, with why
// as the decode's failure, when it cannot.
FILE* OpenPictureFile(const char* path, DecodeFailure* failure, FileFacts* facts);

// Why a picture's file could not be opened (platform/files.h), as the
// decode's failure.
DecodeFailure DecodeFailureOfOpen(FileProblem problem);

// kTooLarge for a picture of more than kMaxPicturePixels.
DecodeFailure JudgePictureSize(int64_t width, int64_t height);

// kTooLarge for a decode that needs more than kMaxDecodeBytes.
DecodeFailure JudgeDecodeBytes(size_t neededBytes);

// The walk so far, as each piece of the file has been walked: kTooManyScans
// once the scan past kMaxScans has begun.
DecodeFailure JudgeScans(const MarkerWalk& walk);

// The whole file, walked before a decoder that cannot be stopped once it
// begins (GDI+) sees it: a frame too large, too many scans, or a JPEG file
// cut off before its end-of-image marker. A file that is no JPEG, or whose
// layout no decoder follows, is kNone: the decoder judges it. *walk is the
// walk made, which knows where the file's EXIF block lies.
DecodeFailure JudgeWholeFile(FILE* file, MarkerWalk* walk);

// Why JudgeWholeFile found the file at path kUnreadable, in words for the
// picture's detail: an empty file, or one cut off before its end of image.
const char* DescribeUnreadableWholeFile(const char* path);

// More bytes were wanted after every row of the last scan begun had been
// decoded (scansBegun scans, lastScanDecoded), and the walk finds them still
// in that scan's data: no marker, so no end of image, follows. kUnreadable,
// before a decoder skips gigabytes of padding in search of one.
DecodeFailure JudgeBytesPastLastScan(const MarkerWalk& walk, int32_t scansBegun, bool lastScanDecoded);

// From now on, for the rest of the process, every decode under way or to
// come fails as kAbandoned: the portable decoder asks between scans and rows
// and as it reads, so a decode ends within moments. GDI+ cannot be stopped
// once it decodes: the Win32 backend refuses only the decodes that have not
// reached it yet (kMaxScans bounds the others). Any thread.
void AbandonDecodes();
// kAbandoned once AbandonDecodes has been called.
DecodeFailure JudgeAbandoned();
