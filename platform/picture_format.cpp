/*
 * Compares a file's first bytes with a table of signatures from the top down; the first entry that
 * matches whole gives both format and name.
 */
#include "platform/picture_format.h"

#include <cstring>

namespace {

// Each format's signature: bytes at an offset from the file's start. A
// camera's JPEG begins with a marker and its segment's own marker.
struct FormatSignature {
    size_t offset;
    const char* bytes;
    // Given apart from bytes because several signatures hold zeros, where strlen would stop: it
    // would count 3 of the 4 in "II*\0".
    size_t size;
    PictureFormat format;
    const char* name;
};
constexpr FormatSignature kSignatures[] = {
    {0, "\xFF\xD8\xFF", 3, PictureFormat::kJpeg, "a JPEG file"},
    {0, "\x89PNG\r\n\x1A\n", 8, PictureFormat::kPng, "a PNG file"},
    {0, "GIF87a", 6, PictureFormat::kOther, "a GIF file"},
    {0, "GIF89a", 6, PictureFormat::kOther, "a GIF file"},
    {0, "BM", 2, PictureFormat::kOther, "a BMP file"},
    {0, "II*\0", 4, PictureFormat::kOther, "a TIFF file"},
    {0, "MM\0*", 4, PictureFormat::kOther, "a TIFF file"},
    {8, "WEBP", 4, PictureFormat::kOther, "a WebP file"},
    {4, "ftypheic", 8, PictureFormat::kOther, "a HEIF file"},
    {4, "ftypheix", 8, PictureFormat::kOther, "a HEIF file"},
    {4, "ftypmif1", 8, PictureFormat::kOther, "a HEIF file"},
    {4, "ftypavif", 8, PictureFormat::kOther, "an AVIF file"},
    {0, "\0\0\0\x0CjP  \r\n\x87\n", 12, PictureFormat::kOther, "a JPEG 2000 file"},
    {0, "\xFF\x4F\xFF\x51", 4, PictureFormat::kOther, "a JPEG 2000 file"},
    {0, "\xFF\x0A", 2, PictureFormat::kOther, "a JPEG XL file"},
    {0, "\0\0\0\x0CJXL \r\n\x87\n", 12, PictureFormat::kOther, "a JPEG XL file"},
    {0, "8BPS", 4, PictureFormat::kOther, "a Photoshop file"},
    {0, "\0\0\x01\0", 4, PictureFormat::kOther, "an ICO file"},
    {0, "%PDF", 4, PictureFormat::kOther, "a PDF file"},
};

}  // namespace

SniffedFormat SniffPictureFormat(const uint8_t* head, size_t size) {
    for (const FormatSignature& signature : kSignatures) {
        static_assert(sizeof(char) == sizeof(uint8_t), "signatures are bytes");
        // A head too short for this entry rules out this entry alone: "WEBP" at offset 8 needs 12
        // bytes, while 3 are enough for a JPEG. The check also keeps memcmp inside head.
        if (signature.offset + signature.size > size) continue;
        if (std::memcmp(head + signature.offset, signature.bytes, signature.size) != 0) continue;
        return {signature.format, signature.name};
    }
    // No entry matched, as with an empty head: the defaults give kUnknown and an empty name.
    return {};
}
