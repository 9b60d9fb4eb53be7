// The imaging operations of one conversion, in the converter's order: decode
// and measure a picture, make a transparent square canvas, draw a source
// rectangle of the picture onto a rectangle of it (high-quality bicubic), make
// a bitmap of the canvas, and fetch that bitmap's pixels bottom-up at 32, 8 or
// 4 bits per pixel. Handles are opaque; each is released by the operation that
// names it, and every operation accepts an empty handle and does nothing.
// Nothing here knows about icons, files of icons or jobs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/decode_policy.h"
#include "platform/geometry.h"

// Room for a decoder's words on a failure: libjpeg's messages take at most
// 200 bytes (JMSG_LENGTH_MAX), GDI+'s status far less.
constexpr size_t kDecodeDetailBytes = 200;
// Room for a profile's description, cut at a whole character if longer.
constexpr size_t kProfileDescriptionBytes = 128;

struct Picture {
    void* handle = nullptr;
    DecodeFailure failure = DecodeFailure::kNone;
    // The decoder's own words for why it gave no picture, "" for none:
    // libjpeg's message, GDI+'s status.
    char detail[kDecodeDetailBytes] = {};
    // Of a picture decoded without colour management whose embedded ICC
    // profile is not sRGB's and would have been converted: the profile's
    // description ("Adobe RGB (1998)"), "" for none.
    char keptProfile[kProfileDescriptionBytes] = {};
    // What the user should know of a picture decoded all the same: why its
    // colour profile was ignored ("colour profile ignored: ..."); "" for
    // nothing. Static text.
    const char* note = "";
    // The file's modification time as it was opened to be decoded, asked of
    // the open file (OpenPictureFile's facts); 0 when it was not opened.
    int64_t modifiedNanoseconds = 0;
};
struct Canvas {
    void* handle = nullptr;
};
struct RenderedBitmap {
    void* handle = nullptr;
};
struct DeviceContext {
    void* handle = nullptr;
};
// The screen DC and a memory DC compatible with it, held for one conversion.
struct DrawingContexts {
    DeviceContext screen;
    DeviceContext memory;
};

// Starts and stops the imaging services for the process (GDI+ in the window
// build); conversions may run on any thread in between.
void StartImaging();
void StopImaging();
// Whether the services started and are not stopped: without them no picture
// can be decoded. Always true in the portable build, which starts nothing.
bool ImagingAvailable();

// How a file is decoded.
struct DecodeOptions {
    bool upright = true;  // apply the EXIF orientation tag, so that the picture stands as the camera meant it
    // Convert the colours of an embedded ICC profile to sRGB (the portable
    // decoder, with Little CMS). GDI+ ignores it, and by default the
    // picture comes without colour management, its values as stored.
    bool manageColour = false;
};

// Decodes the file at path (ANSI text), a regular file only (OpenRegularFile),
// as options say and as the decode policy (platform/decode_policy.h) allows;
// AbandonDecodes stops it. An empty handle, with the reason in failure, when
// the file cannot be opened or decoded or is too large.
Picture DecodePicture(const char* path, const DecodeOptions& options);
// Width and height in pixels; both stay as they were without a picture.
void MeasurePicture(const Picture& picture, int32_t* width, int32_t* height);
void ReleasePicture(Picture* picture);

// A side x side canvas of 32-bit pixels, every pixel transparent black.
Canvas MakeCanvas(int32_t side);
// Resamples the source rectangle of the picture onto the drawn rectangle of
// the canvas (high-quality bicubic); no pixel outside the drawn rectangle
// changes. Nothing is drawn for an empty rectangle, which is no failure.
// False when nothing could be drawn: no canvas or picture, or a drawing that
// failed (GDI+ reads a picture's pixels as it draws, so a photo too large
// for memory fails here).
bool DrawPicture(Canvas canvas, const Picture& picture, const Rect& source, const Rect& drawn);
void ReleaseCanvas(Canvas* canvas);

// A bitmap of the canvas (32 bits per pixel, alpha kept), and its width and
// height; both read 0 when there is no bitmap.
RenderedBitmap MakeRenderedBitmap(Canvas canvas);
void DescribeBitmap(RenderedBitmap bitmap, int32_t* width, int32_t* height);
void ReleaseRenderedBitmap(RenderedBitmap* bitmap);

DrawingContexts OpenDrawingContexts();
void CloseDrawingContexts(DrawingContexts* contexts);  // memory DC first

// Selects bitmap into the memory DC and returns the object it replaced, to be
// handed back to RestoreMemoryContext.
void* SelectIntoMemoryContext(const DrawingContexts& contexts, RenderedBitmap bitmap);
void RestoreMemoryContext(const DrawingContexts& contexts, void* previous);

// The header fields of a device-independent bitmap (BITMAPINFOHEADER), in
// file order, and its colour table of up to 256 blue, green, red, 0 entries.
struct DibInfo {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
    uint8_t colours[256 * 4] = {};
};

// Fetches info->height rows of the bitmap into bits, bottom row first, each
// row padded to 4 bytes, at info->bitCount bits per pixel (32: blue, green,
// red, alpha unchanged; 8 and 4: one palette index per pixel, left pixel in
// the high nibble, and all 2^bitCount entries of info->colours filled). May
// set the header's sizeImage, pels-per-metre and colour counts. dc is the
// screen DC at 32 bits per pixel and the memory DC, holding the bitmap, at 8
// and 4. False, bits and colours as they were, when it cannot convert.
bool FetchBitmapBits(DeviceContext dc, RenderedBitmap bitmap, DibInfo* info, uint8_t* bits);
