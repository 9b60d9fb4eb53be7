#include "convert/icon_encoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "convert/bytes.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/temp_files.h"

namespace {

// ICONDIRENTRY field offsets.
constexpr size_t kEntryBytesInRes = 8;
constexpr size_t kEntryImageOffset = 12;

// BITMAPINFOHEADER as it goes into the file, little-endian, 40 bytes, then
// the colour table of 2^b entries (none at 32 bits per pixel).
void PutDibInfo(uint8_t* at, const DibInfo& info, int bitsPerPixel) {
    PutU32LE(at + 0, info.size);
    PutU32LE(at + 4, static_cast<uint32_t>(info.width));
    PutU32LE(at + 8, static_cast<uint32_t>(info.height));
    PutU16LE(at + 12, info.planes);
    PutU16LE(at + 14, info.bitCount);
    PutU32LE(at + 16, info.compression);
    PutU32LE(at + 20, info.sizeImage);
    PutU32LE(at + 24, static_cast<uint32_t>(info.xPelsPerMeter));
    PutU32LE(at + 28, static_cast<uint32_t>(info.yPelsPerMeter));
    PutU32LE(at + 32, info.clrUsed);
    PutU32LE(at + 36, info.clrImportant);
    memcpy(at + kDibHeaderSize, info.colours, ColourTableBytes(bitsPerPixel));
}

// Shrink at 8 and 4 bits per pixel: margins transparent (bits set), the drawn
// rectangle opaque. The mask is stored bottom-up; bits past the W-th stay set.
void FillShrinkMask(uint8_t* mask, int32_t width, int32_t height, const Rect& drawn) {
    const size_t rowBytes = DibRowBytes(width, 1);
    memset(mask, 0xFF, rowBytes * static_cast<size_t>(height));
    for (int32_t y = drawn.top > 0 ? drawn.top : 0; y < drawn.bottom && y < height; ++y) {
        uint8_t* row = mask + rowBytes * static_cast<size_t>(height - 1 - y);
        for (int32_t x = drawn.left > 0 ? drawn.left : 0; x < drawn.right && x < width; ++x) {
            row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80u >> (x % 8)));
        }
    }
}

void PutDirectoryEntry(uint8_t* entry, int32_t width, int32_t height, int bitsPerPixel, size_t blockBytes) {
    entry[0] = static_cast<uint8_t>(width % 256);
    entry[1] = static_cast<uint8_t>(height % 256);
    entry[2] = bitsPerPixel == 4 ? 16 : 0;
    entry[3] = 0;
    PutU16LE(entry + 4, 1);
    PutU16LE(entry + 6, static_cast<uint32_t>(bitsPerPixel));
    PutU32LE(entry + kEntryBytesInRes, static_cast<uint32_t>(blockBytes));
}

void PutIconDir(uint8_t* at) {
    PutU16LE(at, 0);
    PutU16LE(at + 2, 1);  // an icon, not a cursor
    PutU16LE(at + 4, static_cast<uint32_t>(kIconSlotCount));
}

bool WriteToFile(void* context, const uint8_t* data, size_t size) {
    return size == 0 || fwrite(data, 1, size, static_cast<FILE*>(context)) == size;
}

}  // namespace

size_t ColourTableBytes(int bitsPerPixel) {
    return bitsPerPixel == 32 ? 0 : (size_t{1} << bitsPerPixel) * 4;
}

bool EncodeIconSlot(size_t slot, const RenderedSide& rendered, const DrawingContexts& contexts, IconImageSet* set) {
    const int bitsPerPixel = kIconSlots[slot].bitsPerPixel;
    const bool paletted = bitsPerPixel != 32;
    const int32_t width = rendered.width;
    const int32_t height = rendered.height;
    set->entries[slot].assign(kIconDirEntrySize, 0);

    void* previous = paletted ? SelectIntoMemoryContext(contexts, rendered.bitmap) : nullptr;

    DibInfo info;
    info.size = kDibHeaderSize;
    info.width = width;
    info.height = height;  // positive: rows come bottom-up
    info.planes = 1;
    info.bitCount = static_cast<uint16_t>(bitsPerPixel);
    info.compression = 0;

    const size_t headerBytes = kDibHeaderSize + ColourTableBytes(bitsPerPixel);
    const size_t xorBytes = DibRowBytes(width, bitsPerPixel) * static_cast<size_t>(height);
    const size_t maskBytes = DibRowBytes(width, 1) * static_cast<size_t>(height);  // 1 bit a pixel
    const size_t blockBytes = SlotBlockBytes(width, height, bitsPerPixel);

    std::vector<uint8_t> bits(xorBytes);
    const bool fetched =
        xorBytes > 0 && FetchBitmapBits(paletted ? contexts.memory : contexts.screen, rendered.bitmap, &info, bits.data());
    info.height = 2 * height;  // the XOR rows and the mask rows together

    std::vector<uint8_t>& block = set->blocks[slot];
    block.assign(blockBytes, 0);
    PutDibInfo(block.data(), info, bitsPerPixel);
    if (xorBytes > 0) memcpy(block.data() + headerBytes, bits.data(), xorBytes);
    // 32-bit images carry their transparency in alpha, Crop images have none:
    // their masks stay clear.
    if (paletted && !rendered.crop && maskBytes > 0) {
        FillShrinkMask(block.data() + headerBytes + xorBytes, width, height, rendered.drawn);
    }

    if (paletted) RestoreMemoryContext(contexts, previous);
    PutDirectoryEntry(set->entries[slot].data(), width, height, bitsPerPixel, blockBytes);
    return fetched;
}

bool EncodeSlotsForSide(const RenderedSide& rendered, const DrawingContexts& contexts, IconImageSet* set) {
    bool fetched = true;
    for (size_t slot = 0; slot < kIconSlotCount; ++slot) {
        if (kIconSlots[slot].side == rendered.side) fetched = EncodeIconSlot(slot, rendered, contexts, set) && fetched;
    }
    return fetched;
}

void FixImageOffsets(IconImageSet* set) {
    uint32_t offset = kFirstImageOffset;
    for (std::vector<uint8_t>& entry : set->entries) {
        if (entry.size() != kIconDirEntrySize) entry.assign(kIconDirEntrySize, 0);  // an absent slot
        PutU32LE(entry.data() + kEntryImageOffset, offset);
        offset += GetU32LE(entry.data() + kEntryBytesInRes);
    }
}

size_t SlotBlockBytes(int32_t width, int32_t height, int bitsPerPixel) {
    const auto rows = static_cast<size_t>(height);
    return kDibHeaderSize + ColourTableBytes(bitsPerPixel) + DibRowBytes(width, bitsPerPixel) * rows +
           DibRowBytes(width, 1) * rows;
}

bool IsOwnIconLayout(const uint8_t* head, size_t headBytes, uint64_t fileBytes) {
    if (fileBytes != kIconFileBytes || headBytes < kFirstImageOffset) return false;
    uint8_t expected[kFirstImageOffset] = {};
    PutIconDir(expected);
    uint32_t offset = kFirstImageOffset;
    for (size_t slot = 0; slot < kIconSlotCount; ++slot) {
        const IconSlot& image = kIconSlots[slot];
        uint8_t* entry = expected + kIconDirSize + slot * kIconDirEntrySize;
        const size_t blockBytes = SlotBlockBytes(image.side, image.side, image.bitsPerPixel);
        PutDirectoryEntry(entry, image.side, image.side, image.bitsPerPixel, blockBytes);
        PutU32LE(entry + kEntryImageOffset, offset);
        offset += static_cast<uint32_t>(blockBytes);
    }
    return offset == kIconFileBytes && memcmp(head, expected, sizeof expected) == 0;
}

bool SerializeIcon(const IconImageSet& set, WriteBytesFn write, void* context) {
    uint8_t iconDir[kIconDirSize] = {};
    PutIconDir(iconDir);
    bool ok = write(context, iconDir, sizeof iconDir);
    for (const std::vector<uint8_t>& entry : set.entries) ok = ok && write(context, entry.data(), entry.size());
    for (const std::vector<uint8_t>& block : set.blocks) ok = ok && write(context, block.data(), block.size());
    return ok;
}

bool WriteIconFile(const OutputFolder& folder, const char* iconName, IconImageSet* set, FileError* error,
                   int64_t modifiedNanoseconds) {
    FixImageOffsets(set);
    char tempName[kMaxPath] = {};
    FileError failure;
    // Noted, so that a signal that ends the program removes it first.
    int noted = -1;
    FILE* file = CreateNotedTempFileIn(folder, tempName, sizeof tempName, &noted, &failure);
    bool ok = file != nullptr;
    if (file) {
        // The C library of either build says in errno why a write failed.
        errno = 0;
        ok = SerializeIcon(*set, WriteToFile, file);
        ok = fflush(file) == 0 && ok;
        ok = fclose(file) == 0 && ok;  // closed on every path
        if (!ok) failure = FileErrorOf(errno != 0 ? errno : EIO);
        // Before the rename, so that the icon is never seen with another
        // time. One that cannot be set leaves the time of writing, which
        // only makes a later --update convert the picture again.
        if (ok && modifiedNanoseconds != 0) SetFileModifiedIn(folder, tempName, modifiedNanoseconds);
        ok = ok && ReplaceFileIn(folder, tempName, iconName, &failure);
        if (!ok) RemoveFileIn(folder, tempName);
        ForgetTempFile(noted);
    }
    *set = IconImageSet{};
    if (error != nullptr) *error = failure;
    return ok;
}
