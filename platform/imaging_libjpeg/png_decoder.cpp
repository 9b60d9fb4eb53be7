/*
 * Decodes a PNG in two libpng steps: the header is read and judged first, then room for the pixels
 * is reserved and all rows are read at once. File must stand at the PNG signature, since nothing
 * here rewinds it. A failure after the reservation gives it back; a success passes it on with the
 * picture.
 */
#include "platform/imaging_libjpeg/png_decoder.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/memory_budget.h"
#include "platform/imaging_libjpeg/jpeg_decoder.h"
#include "platform/text.h"

namespace {

// Each colour byte times its alpha, rounded: premultiplied BGRA.
void MultiplyByAlpha(std::vector<uint8_t>* bgra) {
    for (size_t i = 0; i + 4 <= bgra->size(); i += 4) {
        uint8_t* pixel = &(*bgra)[i];
        const unsigned alpha = pixel[3];
        if (alpha == 255) continue;
        for (int channel = 0; channel < 3; ++channel) {
            // Adding 127 rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100, and alpha 0 gives 0.
            pixel[channel] = static_cast<uint8_t>((pixel[channel] * alpha + 127) / 255);
        }
    }
}

void KeepMessage(const png_image& image, Picture* picture) {
    CopyText(picture->detail, sizeof picture->detail, image.message);
}

}  // namespace

Picture DecodePng(FILE* file) {
    Picture picture;
    picture.failure = DecodeFailure::kUnreadable;
    png_image image;
    // libpng requires the structure zeroed, apart from the version, before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_stdio(&image, file) == 0) {
        KeepMessage(image, &picture);
        return picture;
    }
    DecodeFailure verdict = JudgePictureSize(image.width, image.height);
    if (verdict == DecodeFailure::kNone) verdict = JudgeAbandoned();
    // Nothing is reserved yet, so only libpng's read state needs freeing.
    if (verdict != DecodeFailure::kNone) {
        png_image_free(&image);
        picture.failure = verdict;
        return picture;
    }
    image.format = PNG_FORMAT_BGRA;
    // Widened before multiplying, so that the product is not cut to 32 bits where size_t is wider.
    const size_t bytes = size_t{image.width} * image.height * 4;
    // Jobs wait here for room, as the JPEG decoder's do; one that waited
    // past AbandonDecodes does not begin.
    ReserveMemory(bytes);
    // Asked again because the switch may have been thrown during the wait.
    verdict = JudgeAbandoned();
    auto decoded = std::make_unique<DecodedPicture>();
    if (verdict == DecodeFailure::kNone) {
        decoded->width = static_cast<int32_t>(image.width);
        decoded->height = static_cast<int32_t>(image.height);
        decoded->pixels.width = decoded->width;
        decoded->pixels.height = decoded->height;
        decoded->pixels.bgra.resize(bytes);
        // The whole picture in one call, which also frees what libpng made.
        if (png_image_finish_read(&image, nullptr, decoded->pixels.bgra.data(), 0, nullptr) == 0) {
            KeepMessage(image, &picture);
            verdict = DecodeFailure::kUnreadable;
        }
    } else {
        png_image_free(&image);
    }
    if (verdict != DecodeFailure::kNone) {
        decoded.reset();  // freed before its bytes are given back
        ReleaseMemory(bytes);
        picture.failure = verdict;
        return picture;
    }
    MultiplyByAlpha(&decoded->pixels.bgra);
    // The reservation outlives this call, its size recorded beside the pixels it covers.
    decoded->reservedBytes = bytes;
    picture.handle = decoded.release();
    picture.failure = DecodeFailure::kNone;
    return picture;
}
