// The imaging seam on GDI+ (flat API) and GDI: GDI+ decodes, makes the ARGB
// canvas, draws with its high-quality bicubic mode and turns the canvas into a
// GDI bitmap; GDI describes that bitmap and reduces it to 32, 8 or 4 bits per
// pixel with GetDIBits, whose palettes at 8 and 4 bits are the system's.
// Handles cross the seam as void*: GpBitmap*, HBITMAP and HDC.
#include "platform/imaging.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/orientation.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace gdip = Gdiplus::DllExports;

namespace {

// Written by StartImaging and StopImaging on the main thread, read by any.
std::atomic<ULONG_PTR> gdiplusToken{0};

// Wine's GDI+ gives different pixels for the same photo when several threads
// decode and draw at once (its decoders share state), so those steps take
// turns. The window converts on one thread and never waits here; the
// command line's threads still overlap everything else a conversion does.
std::mutex gdiplusTurn;

// A sixteenth of a canvas pixel: far beyond the rounding of Wine's float
// mapping, and too little to move what any pixel shows.
constexpr float kEdgeOverlap = 1.0f / 16;

// --- Why a decode failed ---

// GDI+'s names for its statuses, by number (gdiplustypes.h).
constexpr const char* kStatusNames[] = {
    "Ok",           "GenericError",       "InvalidParameter",   "OutOfMemory",
    "ObjectBusy",   "InsufficientBuffer", "NotImplemented",     "Win32Error",
    "WrongState",   "Aborted",            "FileNotFound",       "ValueOverflow",
    "AccessDenied", "UnknownImageFormat", "FontFamilyNotFound", "FontStyleNotFound",
    "NotTrueTypeFont", "UnsupportedGdiplusVersion", "GdiplusNotInitialized", "PropertyNotFound",
    "PropertyNotSupported", "ProfileNotFound",
};

// "GDI+ status 2 (InvalidParameter)", GDI+'s own word for why.
void DescribeStatus(Gdiplus::GpStatus status, Picture* picture) {
    const auto number = static_cast<size_t>(status);
    const char* name = number < std::size(kStatusNames) ? kStatusNames[number] : "unknown";
    std::snprintf(picture->detail, sizeof picture->detail, "GDI+ status %u (%s)", static_cast<unsigned>(number), name);
}

// --- Orientation ---

constexpr Gdiplus::RotateFlipType kClockwiseTurns[] = {Gdiplus::RotateNoneFlipNone, Gdiplus::Rotate90FlipNone,
                                                       Gdiplus::Rotate180FlipNone, Gdiplus::Rotate270FlipNone};

// The picture stood as its EXIF orientation says, a turn and then a mirror as
// platform/orientation.h's table has them. GDI+ could do both in one call,
// but Wine's mirrors before it turns where Windows' turns first; two calls
// mean the same in both. False when the picture could not be turned: GDI+
// decodes lazily, and the turn is where a picture that cannot be decoded
// shows it.
bool TurnUpright(Gdiplus::GpImage* image, int orientation) {
    const UprightTurn upright = UprightTurnOf(orientation);
    const Gdiplus::RotateFlipType turn = kClockwiseTurns[upright.quarterTurns % 4];
    bool ok = turn == Gdiplus::RotateNoneFlipNone || gdip::GdipImageRotateFlip(image, turn) == Gdiplus::Ok;
    ok = ok && (!upright.mirror || gdip::GdipImageRotateFlip(image, Gdiplus::RotateNoneFlipX) == Gdiplus::Ok);
    return ok;
}

// --- Handles ---

Gdiplus::GpBitmap* AsGdipBitmap(void* handle) {
    return static_cast<Gdiplus::GpBitmap*>(handle);
}
HBITMAP AsBitmap(RenderedBitmap bitmap) {
    return static_cast<HBITMAP>(bitmap.handle);
}
HDC AsDc(DeviceContext dc) {
    return static_cast<HDC>(dc.handle);
}

void DisposeGdipImage(void** handle) {
    if (*handle == nullptr) return;
    gdip::GdipDisposeImage(static_cast<Gdiplus::GpImage*>(*handle));
    *handle = nullptr;
}

// --- DibInfo and BITMAPINFO ---

// A BITMAPINFO with room for the largest colour table, 256 entries.
struct DibHeaderAndColours {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header of a DIB");
static_assert(sizeof(RGBQUAD) == 4, "blue, green, red, 0");

size_t ColourEntries(int bitCount) {
    return bitCount <= 8 ? (size_t{1} << bitCount) : 0;
}

DibHeaderAndColours ToBitmapInfo(const DibInfo& info) {
    DibHeaderAndColours dib = {};
    dib.header.biSize = info.size;
    dib.header.biWidth = info.width;
    dib.header.biHeight = info.height;
    dib.header.biPlanes = info.planes;
    dib.header.biBitCount = info.bitCount;
    dib.header.biCompression = info.compression;
    dib.header.biSizeImage = info.sizeImage;
    dib.header.biXPelsPerMeter = info.xPelsPerMeter;
    dib.header.biYPelsPerMeter = info.yPelsPerMeter;
    dib.header.biClrUsed = info.clrUsed;
    dib.header.biClrImportant = info.clrImportant;
    memcpy(dib.colours, info.colours, sizeof dib.colours);
    return dib;
}

// Takes back what GetDIBits may set: the image size, resolution, colour
// counts and the colour table.
void FromBitmapInfo(const DibHeaderAndColours& dib, DibInfo* info) {
    info->sizeImage = dib.header.biSizeImage;
    info->xPelsPerMeter = dib.header.biXPelsPerMeter;
    info->yPelsPerMeter = dib.header.biYPelsPerMeter;
    info->clrUsed = dib.header.biClrUsed;
    info->clrImportant = dib.header.biClrImportant;
    memcpy(info->colours, dib.colours, ColourEntries(info->bitCount) * sizeof(RGBQUAD));
}

size_t DibBitsSize(const DibInfo& info) {
    return DibRowBytes(info.width, info.bitCount) * static_cast<size_t>(info.height);
}

}  // namespace

void StartImaging() {
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) gdiplusToken.store(token);
}

void StopImaging() {
    const ULONG_PTR token = gdiplusToken.exchange(0);
    if (token != 0) Gdiplus::GdiplusShutdown(token);
}

bool ImagingAvailable() {
    return gdiplusToken.load() != 0;
}

Picture DecodePicture(const char* path, const DecodeOptions& options) {
    Picture picture;
    // GDI+ would allocate a frame of any size its header asks for, decodes a
    // file cut off in its scan data as if the rest were grey, and decodes
    // every scan of a file that repeats one thousands of times: the policy
    // judges the whole file first. GDI+ opens it again by its name; only a
    // regular file gets there.
    FileFacts facts;
    FILE* file = OpenPictureFile(path, &picture.failure, &facts);
    if (file == nullptr) return picture;
    picture.modifiedNanoseconds = facts.modifiedNanoseconds;
    MarkerWalk walk;
    picture.failure = JudgeWholeFile(file, &walk);
    // Read from the file itself: Wine's GDI+ reports no EXIF of a JPEG file.
    const int orientation = options.upright && picture.failure == DecodeFailure::kNone ? ReadFileOrientation(file, walk) : 1;
    fclose(file);
    if (picture.failure == DecodeFailure::kUnreadable) {
        // The walk's verdict, before GDI+ would decode the missing rest as grey.
        CopyText(picture.detail, sizeof picture.detail, DescribeUnreadableWholeFile(path));
    }
    if (picture.failure != DecodeFailure::kNone) return picture;
    WCHAR widePath[MAX_PATH] = {};
    Gdiplus::GpBitmap* bitmap = nullptr;
    const std::lock_guard<std::mutex> turn(gdiplusTurn);
    // Once GDI+ decodes it cannot be stopped; a decode that waited for its
    // turn past AbandonDecodes does not begin.
    picture.failure = JudgeAbandoned();
    if (picture.failure != DecodeFailure::kNone) return picture;
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, path, -1, widePath, MAX_PATH) == 0) {
        picture.failure = DecodeFailure::kUnreadable;
        return picture;
    }
    const Gdiplus::GpStatus status = gdip::GdipCreateBitmapFromFile(widePath, &bitmap);
    if (status != Gdiplus::Ok || bitmap == nullptr) {
        picture.failure = DecodeFailure::kUnreadable;
        if (status != Gdiplus::Ok) DescribeStatus(status, &picture);
        return picture;
    }
    picture.handle = bitmap;
    // Formats other than JPEG, and JPEG files without a size in their frame
    // header, are judged once GDI+ has read them, before the turn copies
    // their pixels and before any canvas work.
    int32_t width = 0;
    int32_t height = 0;
    MeasurePicture(picture, &width, &height);
    const DecodeFailure size = JudgePictureSize(width, height);
    if (size != DecodeFailure::kNone) {
        ReleasePicture(&picture);
        picture.failure = size;
    } else if (!TurnUpright(bitmap, orientation)) {
        ReleasePicture(&picture);
        picture.failure = DecodeFailure::kUnreadable;
    }
    return picture;
}

void MeasurePicture(const Picture& picture, int32_t* width, int32_t* height) {
    if (picture.handle == nullptr) return;
    auto* image = static_cast<Gdiplus::GpImage*>(picture.handle);
    UINT value = 0;
    if (gdip::GdipGetImageWidth(image, &value) == Gdiplus::Ok) *width = static_cast<int32_t>(value);
    value = 0;
    if (gdip::GdipGetImageHeight(image, &value) == Gdiplus::Ok) *height = static_cast<int32_t>(value);
}

void ReleasePicture(Picture* picture) {
    DisposeGdipImage(&picture->handle);
}

Canvas MakeCanvas(int32_t side) {
    // Stride 0 and no pixel memory: GDI+ allocates the pixels, all zero,
    // which in 32-bit ARGB is transparent black.
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (gdip::GdipCreateBitmapFromScan0(side, side, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Gdiplus::Ok) {
        return Canvas{};
    }
    return Canvas{bitmap};
}

bool DrawPicture(Canvas canvas, const Picture& picture, const Rect& source, const Rect& drawn) {
    if (canvas.handle == nullptr || picture.handle == nullptr) return false;
    if (IsEmptyRect(source) || IsEmptyRect(drawn)) return true;
    const std::lock_guard<std::mutex> turn(gdiplusTurn);
    Gdiplus::GpGraphics* graphics = nullptr;
    if (gdip::GdipGetImageGraphicsContext(AsGdipBitmap(canvas.handle), &graphics) != Gdiplus::Ok) return false;
    // The filter reaches past the source rectangle's edges, where GDI+
    // would blend in transparent black: a half-clear rim round the drawn
    // rectangle. Mirrored tiles give the edge's own pixels there instead.
    Gdiplus::GpImageAttributes* edges = nullptr;
    bool done = gdip::GdipCreateImageAttributes(&edges) == Gdiplus::Ok &&
                gdip::GdipSetImageAttributesWrapMode(edges, Gdiplus::WrapModeTileFlipXY, 0, FALSE) == Gdiplus::Ok;
    // Wine's GDI+ leaves a pixel clear whose corner maps onto the source
    // rectangle's left or top edge when float rounding puts it a hair
    // outside (the first column of a 4000 x 3000 photo's 48-pixel Crop):
    // the picture goes onto a destination kEdgeOverlap larger on every side,
    // clipped to the drawn rectangle, so that no pixel outside it is touched.
    const Gdiplus::REAL overlap = kEdgeOverlap;
    done = done &&
           gdip::GdipSetClipRectI(graphics, drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top,
                                  Gdiplus::CombineModeReplace) == Gdiplus::Ok &&
           gdip::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic) == Gdiplus::Ok &&
           gdip::GdipDrawImageRectRect(
               graphics, static_cast<Gdiplus::GpImage*>(picture.handle), static_cast<Gdiplus::REAL>(drawn.left) - overlap,
               static_cast<Gdiplus::REAL>(drawn.top) - overlap,
               static_cast<Gdiplus::REAL>(drawn.right - drawn.left) + 2 * overlap,
               static_cast<Gdiplus::REAL>(drawn.bottom - drawn.top) + 2 * overlap, static_cast<Gdiplus::REAL>(source.left),
               static_cast<Gdiplus::REAL>(source.top), static_cast<Gdiplus::REAL>(source.right - source.left),
               static_cast<Gdiplus::REAL>(source.bottom - source.top), Gdiplus::UnitPixel, edges, nullptr,
               nullptr) == Gdiplus::Ok;
    if (edges != nullptr) gdip::GdipDisposeImageAttributes(edges);
    gdip::GdipDeleteGraphics(graphics);
    return done;
}

void ReleaseCanvas(Canvas* canvas) {
    DisposeGdipImage(&canvas->handle);
}

RenderedBitmap MakeRenderedBitmap(Canvas canvas) {
    if (canvas.handle == nullptr) return RenderedBitmap{};
    HBITMAP bitmap = nullptr;
    // Background ARGB 0: transparent pixels come out as four zero bytes.
    if (gdip::GdipCreateHBITMAPFromBitmap(AsGdipBitmap(canvas.handle), &bitmap, 0) != Gdiplus::Ok) {
        return RenderedBitmap{};
    }
    return RenderedBitmap{bitmap};
}

void DescribeBitmap(RenderedBitmap bitmap, int32_t* width, int32_t* height) {
    // sizeof(BITMAP) is 24 bytes in a 32-bit build and 32 in this 64-bit one;
    // GetObjectA refuses a buffer shorter than the record.
    BITMAP description = {};
    if (bitmap.handle != nullptr) GetObjectA(AsBitmap(bitmap), sizeof description, &description);
    *width = description.bmWidth;
    *height = std::abs(description.bmHeight);
}

void ReleaseRenderedBitmap(RenderedBitmap* bitmap) {
    if (bitmap->handle == nullptr) return;
    DeleteObject(AsBitmap(*bitmap));
    bitmap->handle = nullptr;
}

DrawingContexts OpenDrawingContexts() {
    DrawingContexts contexts;
    HDC screen = GetDC(nullptr);
    contexts.screen.handle = screen;
    contexts.memory.handle = screen != nullptr ? CreateCompatibleDC(screen) : nullptr;
    return contexts;
}

void CloseDrawingContexts(DrawingContexts* contexts) {
    if (contexts->memory.handle != nullptr) DeleteDC(AsDc(contexts->memory));
    if (contexts->screen.handle != nullptr) ReleaseDC(nullptr, AsDc(contexts->screen));
    *contexts = DrawingContexts{};
}

void* SelectIntoMemoryContext(const DrawingContexts& contexts, RenderedBitmap bitmap) {
    if (contexts.memory.handle == nullptr || bitmap.handle == nullptr) return nullptr;
    return SelectObject(AsDc(contexts.memory), AsBitmap(bitmap));
}

void RestoreMemoryContext(const DrawingContexts& contexts, void* previous) {
    if (contexts.memory.handle == nullptr || previous == nullptr) return;
    SelectObject(AsDc(contexts.memory), static_cast<HGDIOBJ>(previous));
}

bool FetchBitmapBits(DeviceContext dc, RenderedBitmap bitmap, DibInfo* info, uint8_t* bits) {
    if (dc.handle == nullptr || bitmap.handle == nullptr || info->width <= 0 || info->height <= 0) return false;
    DibHeaderAndColours dib = ToBitmapInfo(*info);
    // Through a buffer of our own, so that a failed conversion leaves the
    // caller's bits as they were.
    std::vector<uint8_t> fetched(DibBitsSize(*info));
    const int rows = GetDIBits(AsDc(dc), AsBitmap(bitmap), 0, static_cast<UINT>(info->height), fetched.data(),
                               reinterpret_cast<BITMAPINFO*>(&dib), DIB_RGB_COLORS);
    if (rows != info->height) return false;
    memcpy(bits, fetched.data(), fetched.size());
    FromBitmapInfo(dib, info);
    return true;
}
