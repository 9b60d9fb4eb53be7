// ICC profiles made in code with Little CMS's own profile builder, for the
// colour management tests: sRGB and near copies of it, Adobe-RGB-like and
// grey ones, a CMYK one with an odd ink, and the conversion of pixels into
// a profile's colours, as a camera or an editor stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <lcms2.h>

#include "platform/pixels/resampler.h"

// Little CMS's built-in sRGB.
std::vector<uint8_t> SrgbProfile();
// sRGB's primaries and white, with red's x moved by redShiftX, a curve of
// gamma (0: sRGB's own curve) and, unless null, whitePoint stored as the
// media white point; described as description.
std::vector<uint8_t> NearSrgbProfile(double redShiftX, double gamma, const cmsCIEXYZ* whitePoint,
                                     const char* description);
// Little CMS's sRGB with a table beside its colorants and curves, which
// Little CMS takes instead of them: red and green change places.
std::vector<uint8_t> SrgbBesideATableProfile();
// Adobe RGB (1998)'s primaries and D65 white, gamma 2.2.
std::vector<uint8_t> AdobeLikeProfile();
// Adobe RGB (1998)'s primaries and D65 white, its curves a table of 256
// entries (a curv, as scanners' profiles store them).
std::vector<uint8_t> TabulatedCurveProfile();
// Grey of gamma 1: the stored values are linear light.
std::vector<uint8_t> LinearGreyProfile();
// CMYK whose first two inks are magenta and cyan, not cyan and magenta:
// otherwise each ink takes away its share of red, green or blue.
std::vector<uint8_t> SwappedInkProfile();
// RGB through a colour table of gridPoints^3 16-bit points that keeps every
// colour (65: 1.65 MB, as a scanner's profile may hold).
std::vector<uint8_t> LargeGridProfile(int gridPoints);

// base (empty: a profile of RGB colours and nothing else) with a D2B1
// tag beside its own: a multiProcessElement table of stages curve sets,
// each curve of segments segments, which turns every colour into its
// opposite.
std::vector<uint8_t> WithFloatTable(const std::vector<uint8_t>& base, int stages, int segments);

// Where the data of profile's tag named signature ("A2B0") starts; 0 for none.
size_t TagOffset(const std::vector<uint8_t>& profile, const char* signature);
// A 32-bit number big-endian at bytes[at], as ICC profiles store them.
uint32_t GetU32BE(const std::vector<uint8_t>& bytes, size_t at);
void PutU32BE(std::vector<uint8_t>* bytes, size_t at, uint32_t value);

// BGRA pixels (alpha kept) converted from sRGB into an RGB profile's
// colours, relative colorimetric, as a camera set to that colour space
// stores them.
void ConvertFromSrgb(const std::vector<uint8_t>& profile, PixelImage* pixels);
