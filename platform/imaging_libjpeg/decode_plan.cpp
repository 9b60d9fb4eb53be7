#include "platform/imaging_libjpeg/decode_plan.h"

#include <algorithm>

namespace {

// DCT scaling decodes a large photo at 1/2, 1/4 or 1/8 of its size, but only
// while its smaller side keeps twice the 256 pixels of the largest icon: the
// centred square that Crop draws, and every side in Shrink, still shrinks by
// 2 or more from real detail.
constexpr int64_t kMinDecodedSide = 512;
constexpr int32_t kDctShrinks[] = {8, 4, 2};

// The decoder's working rows and tables beside the coefficients: measured
// near 15 bytes per output column and component for 4:2:0 photos, counted
// here with room to spare, and a fixed part for the tables.
constexpr size_t kWorkingBytesPerColumn = 128;
constexpr size_t kWorkingBytes = size_t{1} << 20;

}  // namespace

int32_t ChooseShrink(int32_t width, int32_t height) {
    for (int32_t shrink : kDctShrinks)
        if (std::min(width, height) / shrink >= kMinDecodedSide) return shrink;
    return 1;
}

// Coefficients are laid out as libjpeg lays them, rounded up to whole
// sampling units.
size_t EstimateDecodeBytes(const jpeg_decompress_struct& jpeg, bool turned) {
    const size_t pictureBytes = size_t{jpeg.output_width} * jpeg.output_height * 4;
    size_t bytes = pictureBytes * (turned ? 2 : 1) + kWorkingBytes +
                   kWorkingBytesPerColumn * jpeg.output_width * static_cast<size_t>(jpeg.num_components);
    if (jpeg.progressive_mode || jpeg.comps_in_scan < jpeg.num_components) {
        for (int c = 0; c < jpeg.num_components; ++c) {
            const jpeg_component_info& component = jpeg.comp_info[c];
            const size_t across = (component.width_in_blocks + component.h_samp_factor - 1) /
                                  component.h_samp_factor * component.h_samp_factor;
            const size_t down = (component.height_in_blocks + component.v_samp_factor - 1) /
                                component.v_samp_factor * component.v_samp_factor;
            bytes += across * down * sizeof(JBLOCK);
        }
    }
    return bytes;
}

DecodeFailure PlanDecode(jpeg_decompress_struct* jpeg, bool turned, size_t extraBytes, size_t* neededBytes) {
    const int64_t width = jpeg->image_width;
    const int64_t height = jpeg->image_height;
    if (width <= 0 || height <= 0) return DecodeFailure::kUnreadable;
    const DecodeFailure size = JudgePictureSize(width, height);
    if (size != DecodeFailure::kNone) return size;
    jpeg->scale_num = 1;
    jpeg->scale_denom = static_cast<unsigned>(ChooseShrink(static_cast<int32_t>(width), static_cast<int32_t>(height)));
    const bool cmyk = jpeg->jpeg_color_space == JCS_CMYK || jpeg->jpeg_color_space == JCS_YCCK;
    jpeg->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(jpeg);
    *neededBytes = EstimateDecodeBytes(*jpeg, turned) + extraBytes;
    return JudgeDecodeBytes(*neededBytes);
}
