/*
 * Compresses pictures described by a recipe into JPEG bytes in memory, and edits such bytes
 * afterwards. MakeJpeg sets up libjpeg, writes the optional EXIF and ICC markers, then feeds it
 * one generated row at a time in the channel layout of the recipe's kind. FindSegment walks the
 * finished stream by segment lengths; WithClaimedSize and HeadersOnly use it to find the header
 * they change or cut behind. Both work on their own copy of the bytes and give back an empty
 * vector when that header is not there.
 */
#include "tests/support/jpeg_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

constexpr Bgra kRed = {0, 0, 255, 255};
constexpr Bgra kBlue = {255, 0, 0, 255};

// Adobe's inverted CMYK (255 = no ink), which the decoder expects beside
// an Adobe marker: k is the strongest channel, the others relative to it.
void ToInvertedCmyk(const Bgra& c, uint8_t* out) {
    // Blue 50, green 100, red 200 gives k = 200 and the inks 255, 127, 63; black has k = 0, which
    // must not be divided by.
    const int k = std::max({c[0], c[1], c[2]});
    const auto part = [k](int channel) { return static_cast<uint8_t>(k == 0 ? 0 : channel * 255 / k); };
    out[0] = part(c[2]);
    out[1] = part(c[1]);
    out[2] = part(c[0]);
    out[3] = static_cast<uint8_t>(k);
}

// One row of input for jpeg_write_scanlines; channels must match the kind, 1 for gray and 4
// otherwise. Without colourAt, a width of 33 has columns 0 to 15 red and the rest blue.
std::vector<uint8_t> SourceRow(const JpegRecipe& recipe, int32_t y, int channels) {
    std::vector<uint8_t> row(static_cast<size_t>(recipe.width) * static_cast<size_t>(channels));
    for (int32_t x = 0; x < recipe.width; ++x) {
        const Bgra c = recipe.colourAt ? recipe.colourAt(x, y) : x < recipe.width / 2 ? kRed : kBlue;
        uint8_t* p = &row[static_cast<size_t>(x) * static_cast<size_t>(channels)];
        if (recipe.kind == JpegKind::kGrayscale) {
            // Gray is taken from the blue channel alone, so the default picture comes out black on
            // the left and white on the right.
            p[0] = c[0];
        } else if (recipe.kind == JpegKind::kCmyk) {
            ToInvertedCmyk(c, p);
        } else {
            std::copy(c.begin(), c.end(), p);
        }
    }
    return row;
}

// Appends the low bytes of value: 0x0112 in two bytes is 01 12 big-endian and 12 01 little-endian.
void PutUnsigned(std::vector<uint8_t>* out, uint32_t value, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
        out->push_back(static_cast<uint8_t>(value >> shift));
    }
}

// "Exif\0\0", a TIFF header and one directory with one entry, the
// orientation as a SHORT.
std::vector<uint8_t> ExifBlock(int orientation, bool bigEndian) {
    std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
    // The byte order mark, MM or II, has to agree with the order of all numbers after it. Offsets
    // count from here, not from "Exif", so the directory right behind this 8-byte header is at 8.
    block.push_back(bigEndian ? 'M' : 'I');
    block.push_back(bigEndian ? 'M' : 'I');
    PutUnsigned(&block, 42, 2, bigEndian);
    PutUnsigned(&block, 8, 4, bigEndian);       // the directory's offset
    PutUnsigned(&block, 1, 2, bigEndian);       // entries
    PutUnsigned(&block, 0x0112, 2, bigEndian);  // orientation
    PutUnsigned(&block, 3, 2, bigEndian);       // SHORT
    PutUnsigned(&block, 1, 4, bigEndian);       // count
    // A SHORT sits at the front of the 4-byte value field in either byte order, so its padding
    // follows it.
    PutUnsigned(&block, static_cast<uint32_t>(orientation), 2, bigEndian);
    PutUnsigned(&block, 0, 2, bigEndian);       // the rest of the value field
    PutUnsigned(&block, 0, 4, bigEndian);       // no next directory
    return block;
}

}  // namespace

std::vector<uint8_t> MakeJpeg(const JpegRecipe& recipe) {
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);  // the recipes are ours: an error ends the test run
    jpeg_create_compress(&jpeg);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and may move it as it grows; the
    // caller frees it.
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = static_cast<JDIMENSION>(recipe.width);
    jpeg.image_height = static_cast<JDIMENSION>(recipe.height);
    const int channels = recipe.kind == JpegKind::kGrayscale ? 1 : 4;
    jpeg.input_components = channels;
    jpeg.in_color_space = recipe.kind == JpegKind::kGrayscale ? JCS_GRAYSCALE
                          : recipe.kind == JpegKind::kCmyk   ? JCS_CMYK
                                                             : JCS_EXT_BGRX;
    // Needs in_color_space, and resets the settings changed below, so those must come after it.
    jpeg_set_defaults(&jpeg);
    if (recipe.kind == JpegKind::kCmyk) jpeg_set_colorspace(&jpeg, JCS_YCCK);  // with an Adobe marker
    jpeg_set_quality(&jpeg, 95, TRUE);
    // After the colour space, since choosing one sets sampling factors of its own. Luma 2 x 1
    // beside 1 x 1 halves the other components' horizontal resolution.
    for (int c = 0; c < jpeg.num_components; ++c) {
        jpeg.comp_info[c].h_samp_factor = c == 0 ? recipe.lumaH : 1;
        jpeg.comp_info[c].v_samp_factor = c == 0 ? recipe.lumaV : 1;
    }
    jpeg.arith_code = recipe.arithmetic ? TRUE : FALSE;
    // The scan script depends on the components and colour space, so these are settled first.
    if (recipe.progressive) jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    // libjpeg takes extra markers only between jpeg_start_compress and the first scanline.
    if (recipe.orientation != 0) {
        const std::vector<uint8_t> exif = ExifBlock(recipe.orientation, recipe.bigEndianExif);
        jpeg_write_marker(&jpeg, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    if (!recipe.iccProfile.empty()) {
        jpeg_write_icc_profile(&jpeg, recipe.iccProfile.data(), static_cast<unsigned>(recipe.iccProfile.size()));
    }
    for (int32_t y = 0; y < recipe.height; ++y) {
        std::vector<uint8_t> row = SourceRow(recipe, y, channels);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    // Only finishing flushes the last bytes and sets buffer and size to their final values;
    // destroying the compressor leaves the buffer alone.
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

size_t FindSegment(const std::vector<uint8_t>& jpeg, bool (*wanted)(uint8_t code)) {
    size_t at = 2;  // past SOI
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (wanted(jpeg[at + 1])) return at;
        // The stored length counts its own two bytes but not the marker: a segment at 2 with
        // length 16 is followed by one at 20. Coded scan data has no length, so the walk is meant
        // for segments up to the first scan header.
        at += 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    }
    return jpeg.size();
}

bool IsFrameHeader(uint8_t code) {
    // C4, C8 and CC lie in the same range but are Huffman tables, a reserved code and arithmetic
    // conditioning.
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool IsScanHeader(uint8_t code) { return code == 0xDA; }

std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
    const size_t frame = FindSegment(jpeg, IsFrameHeader);
    // Also catches a missing frame header, for which frame is jpeg.size().
    if (frame + 9 > jpeg.size()) return {};
    // Marker, length and the precision byte take the first five bytes; height comes before width,
    // both big-endian.
    jpeg[frame + 5] = static_cast<uint8_t>(height >> 8);
    jpeg[frame + 6] = static_cast<uint8_t>(height);
    jpeg[frame + 7] = static_cast<uint8_t>(width >> 8);
    jpeg[frame + 8] = static_cast<uint8_t>(width);
    return jpeg;
}

std::vector<uint8_t> HeadersOnly(std::vector<uint8_t> jpeg) {
    const size_t scan = FindSegment(jpeg, IsScanHeader);
    if (scan + 4 > jpeg.size()) return {};
    // Keeps the marker's two bytes and the length it states: 12 leaves 14 bytes from scan on.
    jpeg.resize(scan + 2 + (size_t{jpeg[scan + 2]} << 8 | jpeg[scan + 3]));
    return jpeg;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    // An empty vector still creates an empty file.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}
