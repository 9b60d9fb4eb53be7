/*
 * Takes an icon apart into its directory entries and the bitmap behind each one, then looks up
 * single pixels in the result. ParseIco checks each entry's range before reading its bitmap
 * header, and derives from that header how long the colour table, colour rows and mask rows must
 * be. PixelAt and MaskBitAt repeat the same row arithmetic on the stored copies, so they need an
 * image that ParseIco has filled.
 */
#include "tests/support/ico_reader.h"

namespace {

// Little-endian; at and at + 1 must lie inside b, as nothing is checked here.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(U16(b, at)) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

// Rows are padded to whole 32-bit words: 33 pixels of 1 bit take two words, 8 bytes.
size_t RowBytes(int32_t width, int bits) {
    return static_cast<size_t>((width * bits + 31) / 32) * 4;
}

}  // namespace

// Entries and images are appended, so ico should start out fresh; after a false return it may hold
// those read before the failure.
bool ParseIco(const std::vector<uint8_t>& bytes, IcoFile* ico) {
    ico->bytes = bytes;
    if (bytes.size() < 6) return false;
    ico->reserved = U16(bytes, 0);
    ico->type = U16(bytes, 2);
    ico->count = U16(bytes, 4);
    if (bytes.size() < 6 + 16u * ico->count) return false;
    for (size_t i = 0; i < ico->count; ++i) {
        const size_t at = 6 + 16 * i;
        IcoEntry e;
        e.width = bytes[at];
        e.height = bytes[at + 1];
        e.colourCount = bytes[at + 2];
        e.reserved = bytes[at + 3];
        e.planes = U16(bytes, at + 4);
        e.bitCount = U16(bytes, at + 6);
        e.bytesInRes = U32(bytes, at + 8);
        e.imageOffset = U32(bytes, at + 12);
        if (size_t{e.imageOffset} + e.bytesInRes > bytes.size() || e.bytesInRes < 40) return false;
        ico->entries.push_back(e);

        const size_t block = e.imageOffset;
        IcoImage image;
        image.headerSize = U32(bytes, block);
        image.width = static_cast<int32_t>(U32(bytes, block + 4));
        image.height = static_cast<int32_t>(U32(bytes, block + 8));
        image.planes = U16(bytes, block + 12);
        image.bitCount = U16(bytes, block + 14);
        image.compression = U32(bytes, block + 16);
        const int32_t rows = image.height / 2;
        // 32-bit pixels carry their own colours and have no table; 8-bit ones have 256 entries of
        // 4 bytes, 1024 in all.
        const size_t colourBytes = image.bitCount == 32 ? 0 : (size_t{1} << image.bitCount) * 4;
        const size_t xorBytes = RowBytes(image.width, image.bitCount) * static_cast<size_t>(rows);
        const size_t maskBytes = RowBytes(image.width, 1) * static_cast<size_t>(rows);
        // The parts must fill the entry exactly: 16 x 16 at 32 bits is 40 + 0 + 1024 + 64 = 1128
        // bytes.
        if (40 + colourBytes + xorBytes + maskBytes != e.bytesInRes) return false;
        auto from = bytes.begin() + static_cast<std::ptrdiff_t>(block + 40);
        image.colours.assign(from, from + static_cast<std::ptrdiff_t>(colourBytes));
        from += static_cast<std::ptrdiff_t>(colourBytes);
        image.xorBits.assign(from, from + static_cast<std::ptrdiff_t>(xorBytes));
        from += static_cast<std::ptrdiff_t>(xorBytes);
        image.mask.assign(from, from + static_cast<std::ptrdiff_t>(maskBytes));
        ico->images.push_back(image);
    }
    return true;
}

const uint8_t* PixelAt(const IcoImage& image, int x, int y) {
    const int32_t rows = image.height / 2;
    // The 4 bytes a pixel are fixed, so image must be a 32-bit one; canvas row 0 is the last row
    // stored.
    return image.xorBits.data() + RowBytes(image.width, 32) * static_cast<size_t>(rows - 1 - y) +
           static_cast<size_t>(x) * 4;
}

bool MaskBitAt(const IcoImage& image, int x, int y) {
    const int32_t rows = image.height / 2;
    const uint8_t byte = image.mask[RowBytes(image.width, 1) * static_cast<size_t>(rows - 1 - y) +
                                    static_cast<size_t>(x / 8)];
    // The leftmost pixel is the highest bit: x = 10 is byte 1, bit 0x20.
    return (byte & (0x80 >> (x % 8))) != 0;
}
