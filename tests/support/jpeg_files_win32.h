// JPEG files made in code with GDI+'s own encoder, for the window build's
// tests: photos of any size and shape without a file checked in.
#pragma once

#include <cstdint>
#include <string>

// A width x height photo of smooth colour ramps (nothing a side of the icon
// could take for a margin) written to path as a JPEG; false when GDI+
// cannot make or save it.
bool WriteRampJpeg(const std::string& path, int32_t width, int32_t height);
