/*
 * Paints a colour ramp into a 24-bit pixel buffer, wraps it in a GDI+ bitmap and has GDI+ encode
 * it to a file. GDI+ must already be started.
 */
#include "tests/support/jpeg_files_win32.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <vector>

namespace gdip = Gdiplus::DllExports;

namespace {

// GDI+'s built-in JPEG encoder (image/jpeg), which every GDI+ has.
constexpr CLSID kJpegEncoder = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

}  // namespace

// Blue rises from 64 down the rows and green from 64 across the columns, both staying below 192,
// while red stays at 200.
bool WriteRampJpeg(const std::string& path, int32_t width, int32_t height) {
    // 24-bit rows, blue, green, red, padded to four bytes.
    const INT stride = (width * 3 + 3) & ~3;
    // A width of 5 needs 15 bytes a row and gets 16. The bitmap uses this memory without copying
    // it, so the vector must outlive it.
    std::vector<BYTE> pixels(static_cast<size_t>(stride) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        BYTE* pixel = &pixels[static_cast<size_t>(stride) * static_cast<size_t>(y)];
        for (int32_t x = 0; x < width; ++x) {
            *pixel++ = static_cast<BYTE>(64 + 128 * y / height);
            *pixel++ = static_cast<BYTE>(64 + 128 * x / width);
            *pixel++ = 200;
        }
    }
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (gdip::GdipCreateBitmapFromScan0(width, height, stride, PixelFormat24bppRGB, pixels.data(), &bitmap) !=
        Gdiplus::Ok) {
        return false;
    }
    wchar_t widePath[MAX_PATH] = {};
    // The length -1 converts the terminating null too; a path that does not fit MAX_PATH gives 0.
    if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath, MAX_PATH) == 0) {
        gdip::GdipDisposeImage(bitmap);
        return false;
    }
    const bool saved = gdip::GdipSaveImageToFile(bitmap, widePath, &kJpegEncoder, nullptr) == Gdiplus::Ok;
    gdip::GdipDisposeImage(bitmap);
    return saved;
}
