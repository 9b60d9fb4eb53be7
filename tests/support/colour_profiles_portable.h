// ICC profiles made in code with Little CMS's own profile builder, for the
// colour management tests: sRGB and near copies of it, Adobe-RGB-like and
// grey ones, a CMYK one with an odd ink, and the conversion of pixels into
// a profile's colours, as a camera or an editor stores them.
#pragma once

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
// Grey of gamma 1: the stored values are linear light.
std::vector<uint8_t> LinearGreyProfile();
// CMYK whose first two inks are magenta and cyan, not cyan and magenta:
// otherwise each ink takes away its share of red, green or blue.
std::vector<uint8_t> SwappedInkProfile();

// BGRA pixels (alpha kept) converted from sRGB into an RGB profile's
// colours, relative colorimetric, as a camera set to that colour space
// stores them.
void ConvertFromSrgb(const std::vector<uint8_t>& profile, PixelImage* pixels);
