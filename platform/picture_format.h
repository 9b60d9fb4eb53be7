// What a picture's file holds, told by its first bytes as the formats'
// own signatures give them, whatever its name says: both command lines
// decode JPEG and PNG files and refuse every other format by its name.
// Nothing here reads a file or decodes.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PictureFormat {
    kJpeg,
    kPng,
    kOther,    // a known format that is neither: name says which
    kUnknown,  // no signature known here: the JPEG decoder judges it
};

struct SniffedFormat {
    PictureFormat format = PictureFormat::kUnknown;
    const char* name = "";  // of a kOther format, with its article: "a GIF file"
};

// The bytes a signature may need from the file's start.
constexpr size_t kSignatureBytes = 16;

// The format whose signature head (the file's first size bytes, size at
// most kSignatureBytes) begins with.
SniffedFormat SniffPictureFormat(const uint8_t* head, size_t size);
