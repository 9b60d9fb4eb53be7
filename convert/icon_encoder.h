// The icon under construction and its encoding: each rendered side becomes
// the slot images of that side (header, colour table, XOR bits, AND mask),
// and the finished set is laid out as an ICO file. Decoding and rendering are
// the converter's; pixel conversion is the imaging seam's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/icon_slots.h"
#include "platform/files.h"
#include "platform/imaging.h"

constexpr size_t kIconDirSize = 6;
constexpr size_t kIconDirEntrySize = 16;
constexpr size_t kDibHeaderSize = 40;
constexpr uint32_t kFirstImageOffset = kIconDirSize + kIconDirEntrySize * kIconSlotCount;  // 262
static_assert(kFirstImageOffset == 262, "directory of sixteen entries");

// The colour table of one image; its rows of XOR bits and AND mask are
// DibRowBytes long.
size_t ColourTableBytes(int bitsPerPixel);  // 0, 64 or 1024

// The sixteen directory entries and image blocks, indexed by slot; an absent
// slot has an empty entry and block. Entries are the 16 bytes of ICONDIRENTRY.
struct IconImageSet {
    std::vector<uint8_t> entries[kIconSlotCount];
    std::vector<uint8_t> blocks[kIconSlotCount];
};

// What one side hands the encoder: the rendered bitmap, its width W and
// height H as described, the drawn rectangle and the fitting mode.
struct RenderedSide {
    int32_t side = 0;
    RenderedBitmap bitmap;
    int32_t width = 0;
    int32_t height = 0;
    Rect drawn;
    int crop = 0;
};

// Encodes every slot whose side is rendered.side, in slot order. False when
// the pixels of one of them could not be fetched: its image is then blank.
bool EncodeSlotsForSide(const RenderedSide& rendered, const DrawingContexts& contexts, IconImageSet* set);
// Builds the directory entry and image block of one slot; false as above.
bool EncodeIconSlot(size_t slot, const RenderedSide& rendered, const DrawingContexts& contexts, IconImageSet* set);

// Fills dwImageOffset of every entry from 262 on, in slot order.
void FixImageOffsets(IconImageSet* set);

using WriteBytesFn = bool (*)(void* context, const uint8_t* data, size_t size);
// Hands the ICONDIR, the sixteen entries and the sixteen blocks to write, one
// call each (33 in all), in file order. False when a write failed.
bool SerializeIcon(const IconImageSet& set, WriteBytesFn write, void* context);

// Every icon this program writes is this long: the directory and the sixteen
// images of the slot table, whatever the picture.
constexpr uint64_t kIconFileBytes = 325638;

// The bytes of one slot's image block at width x height: header, colour
// table, XOR rows and AND mask.
size_t SlotBlockBytes(int32_t width, int32_t height, int bitsPerPixel);

// True when head, the first bytes of a file of fileBytes, begins as every
// icon that WriteIconFile writes begins: its length, the ICONDIR and the
// sixteen directory entries of the slot table, in their order, with their
// sizes and offsets. So that a run may remove its own icons and never another
// program's .ico.
bool IsOwnIconLayout(const uint8_t* head, size_t headBytes, uint64_t fileBytes);

// Fixes the offsets and writes the icon to a temporary file in folder, which
// replaces the file iconName there only when every write and the close
// succeeded; otherwise the temporary file is removed and any earlier icon of
// that name stays as it was. Releases the set either way. False on failure,
// with why in *error when error is given. A modifiedNanoseconds other than 0
// (since 1970) is the icon's modification time from the moment it is in place.
bool WriteIconFile(const OutputFolder& folder, const char* iconName, IconImageSet* set, FileError* error = nullptr,
                   int64_t modifiedNanoseconds = 0);
