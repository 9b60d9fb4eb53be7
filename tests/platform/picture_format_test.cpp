/*
 * Feeds short byte strings to the format sniffer and compares the format and the display name it
 * returns. JPEG and PNG have formats of their own, other recognised files share kOther and differ
 * by name, and the rest is kUnknown with an empty name.
 */
#include "platform/picture_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SniffCase {
    const char* label;
    std::string head;
    PictureFormat format;
    const char* name;
};

// A file's first bytes as each format writes them; a head too short for a
// signature is no match for it.
TEST(SniffPictureFormat, TellsJpegAndPngAndNamesOtherFormatsByTheirSignatures) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes: without it the icon's head would end before its first
    // byte. "\x18" stands apart from "ftyp" because the 'f' would otherwise be read as another hex
    // digit.
    const SniffCase kCases[] = {
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, PictureFormat::kJpeg, "a JPEG file"},
        {"PNG", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, PictureFormat::kPng, "a PNG file"},
        {"GIF", "GIF89a\x01\0\x01\0"s, PictureFormat::kOther, "a GIF file"},
        {"BMP", "BM\x36\0\0\0\0\0"s, PictureFormat::kOther, "a BMP file"},
        {"TIFF, big-endian", "MM\0*\0\0\0\x08"s, PictureFormat::kOther, "a TIFF file"},
        {"WebP", "RIFF\x24\0\0\0WEBPVP8 "s, PictureFormat::kOther, "a WebP file"},
        {"HEIF", "\0\0\0\x18" "ftypheic\0\0\0\0"s, PictureFormat::kOther, "a HEIF file"},
        {"AVIF", "\0\0\0\x1C" "ftypavif\0\0\0\0"s, PictureFormat::kOther, "an AVIF file"},
        {"an icon", "\0\0\x01\0\x10\0"s, PictureFormat::kOther, "an ICO file"},
        {"text", "not a picture\n", PictureFormat::kUnknown, ""},
        {"PNG cut short", "\x89PNG\r\n", PictureFormat::kUnknown, ""},
        {"empty", "", PictureFormat::kUnknown, ""},
    };
    for (const SniffCase& c : kCases) {
        SCOPED_TRACE(c.label);
        const SniffedFormat sniffed =
            SniffPictureFormat(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size());
        EXPECT_EQ(sniffed.format, c.format);
        // EXPECT_STREQ tells a null pointer from "", so an unknown format must still carry a name.
        EXPECT_STREQ(sniffed.name, c.name);
    }
}

}  // namespace
