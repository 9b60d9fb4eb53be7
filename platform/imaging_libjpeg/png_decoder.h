// The portable backend's PNG decoder, for PNG files under a .jpg name:
// libpng's simplified API reading the open file, every verdict the decode
// policy's (the pixel limit on the header, the memory budget, the abandon
// switch before the rows), the picture as 8-bit BGRA in sRGB. Colours come
// multiplied by their alpha, so that a clear pixel is transparent black, as
// the canvas's margins are. No EXIF orientation and no colour management:
// PNG files from cameras carry neither.
#pragma once

#include <cstdio>

#include "platform/imaging.h"

// Decodes the PNG file from its start; the caller closes file.
Picture DecodePng(FILE* file);
