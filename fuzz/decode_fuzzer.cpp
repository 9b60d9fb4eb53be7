// Bytes in memory through everything a conversion does to a picture:
// decode (the same code as for a file, an embedded ICC profile through
// Little CMS among it), fitting in both modes, resampling, palette reduction
// and the icon's layout, into memory. No file is written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "convert/converter.h"
#include "convert/icon_encoder.h"
#include "platform/imaging.h"
#include "platform/imaging_libjpeg/jpeg_decoder.h"

namespace {

constexpr size_t kIconBytes = 325638;

bool AppendBytes(void* context, const uint8_t* data, size_t size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), data, data + size);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input's length picks the fitting mode, the orientation and whether
    // an embedded profile converts the colours, so that each run renders one
    // icon and the mutations reach all eight.
    const int crop = static_cast<int>(size & 1);
    DecodeOptions options;
    options.upright = (size & 2) == 0;
    options.manageColour = (size & 4) != 0;
    Picture picture = DecodePictureBytes(data, size, options);
    int32_t width = 0;
    int32_t height = 0;
    MeasurePicture(picture, &width, &height);
    if (picture.handle != nullptr && width > 0 && height > 0) {
        IconImageSet set;
        if (!RenderIcon(picture, width, height, crop, &set)) std::abort();  // a decoded picture always renders
        FixImageOffsets(&set);
        std::vector<uint8_t> icon;
        SerializeIcon(set, AppendBytes, &icon);
        if (icon.size() != kIconBytes) std::abort();
    }
    ReleasePicture(&picture);
    return 0;
}
