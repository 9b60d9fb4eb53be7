// Where the portable decoder's compressed bytes come from, and what is read
// of them on the way: a file read in large steps or a buffer, each piece
// walked over its markers as libjpeg takes it (the decode policy judges the
// scans and what lies past the last one), and the APP1 (EXIF orientation)
// and APP2 (ICC profile) markers of the header captured through the decode's
// one marker buffer. It decodes no pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/imaging_libjpeg/decode_state.h"

// A file, read as the decoder needs it, or a buffer.
struct JpegInput {
    FILE* file = nullptr;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Has the file of sizeBytes (as its opening found it) read in steps of its
// own size up to 1 MiB, through a buffer the thread keeps, rather than 4 KiB
// a call as stdio and libjpeg's source would: a photo in one or a few reads.
void ReadInLargeSteps(FILE* file, int64_t sizeBytes);

// Installs the APP1 and APP2 readers on a decompressor just made.
void SetMarkerReaders(DecodeState* state);

// Reads the decode from input, each piece walked as it is read; a buffer is
// the source's whole content from the start, and walked at once.
void SetSource(DecodeState* state, const JpegInput& input);
