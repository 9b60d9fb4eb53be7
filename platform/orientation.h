// EXIF orientation for both imaging backends: the tag read from a JPEG
// file's own EXIF block, which the marker walk finds, and the one table of
// what stands each value's picture as the camera meant it. Each backend only
// turns and mirrors as the table says. Reads nothing but what it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/jpeg_markers.h"

// The orientation tag (1 to 8) of the EXIF data in an APP1 marker, given
// from its "Exif\0\0" on; 1 (as stored) when it has none or cannot be read.
int ReadExifOrientation(const uint8_t* data, size_t size);

// The tag of the EXIF block that walk met in file (walked from its start);
// 1 when it met none or the block cannot be read again.
int ReadFileOrientation(FILE* file, const MarkerWalk& walk);

// Whether a tag value asks for anything but the pixels as stored.
bool NeedsTurning(int orientation);

// What stands a picture stored with an orientation upright: turned clockwise
// by quarterTurns quarter turns, then mirrored left to right.
struct UprightTurn {
    int32_t quarterTurns = 0;
    bool mirror = false;
};
// 1 and values that are no orientation stay as stored.
UprightTurn UprightTurnOf(int orientation);
