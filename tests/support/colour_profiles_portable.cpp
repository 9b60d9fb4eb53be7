#include "tests/support/colour_profiles_portable.h"

#include <utility>

#include <lcms2.h>

namespace {

// sRGB's primaries (IEC 61966-2-1) and Adobe RGB (1998)'s, as x, y.
const cmsCIExyYTRIPLE kSrgbPrimaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
const cmsCIExyYTRIPLE kAdobePrimaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};

// The bytes of profile, which is closed; empty for no profile.
std::vector<uint8_t> Saved(cmsHPROFILE profile) {
    std::vector<uint8_t> bytes;
    cmsUInt32Number size = 0;
    if (profile != nullptr && cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
    }
    if (profile != nullptr) cmsCloseProfile(profile);
    return bytes;
}

void Describe(cmsHPROFILE profile, const char* description) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
}

cmsCIExyY D65() {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    return white;
}

std::vector<uint8_t> RgbProfile(const cmsCIExyYTRIPLE& primaries, double gamma, const char* description) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsToneCurve* curve = gamma == 0 ? cmsDupToneCurve(static_cast<cmsToneCurve*>(cmsReadTag(srgb, cmsSigRedTRCTag)))
                                     : cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyY white = D65();
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    Describe(profile, description);
    cmsFreeToneCurve(curve);
    cmsCloseProfile(srgb);
    return Saved(profile);
}

// A table from device values to Lab, 9 grid points an axis, each point the
// Lab of the sRGB colour that rgbOf gives for its device values (0 to 1).
using RgbOf = void (*)(const double* device, double* rgb);

struct SampleCargo {
    RgbOf rgbOf = nullptr;
    int channels = 0;
    cmsHTRANSFORM srgbToLab = nullptr;
};

int SampleToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const SampleCargo& sample = *static_cast<SampleCargo*>(cargo);
    double device[4] = {};
    for (int c = 0; c < sample.channels; ++c) device[c] = in[c] / 65535.0;
    double rgb[3] = {};
    sample.rgbOf(device, rgb);
    cmsCIELab lab;
    cmsDoTransform(sample.srgbToLab, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

// Curves, a grid, curves: the shape an AToB table of ICC v4 takes.
cmsPipeline* SampledTable(int channels, RgbOf rgbOf) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    SampleCargo cargo;
    cargo.rgbOf = rgbOf;
    cargo.channels = channels;
    cargo.srgbToLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const auto inputs = static_cast<cmsUInt32Number>(channels);
    cmsPipeline* table = cmsPipelineAlloc(nullptr, inputs, 3);
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 9, inputs, 3, nullptr);
    cmsStageSampleCLut16bit(grid, SampleToLab, &cargo, 0);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, inputs, nullptr));
    cmsPipelineInsertStage(table, cmsAT_END, grid);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsDeleteTransform(cargo.srgbToLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return table;
}

void RedForGreen(const double* device, double* rgb) {
    rgb[0] = device[1];
    rgb[1] = device[0];
    rgb[2] = device[2];
}

// Each ink takes away its share of red, green or blue, and black of all
// three; the first two inks are magenta and cyan.
void SwappedInks(const double* inks, double* rgb) {
    const double black = 1 - inks[3];
    rgb[0] = (1 - inks[1]) * black;
    rgb[1] = (1 - inks[0]) * black;
    rgb[2] = (1 - inks[2]) * black;
}

}  // namespace

std::vector<uint8_t> SrgbProfile() { return Saved(cmsCreate_sRGBProfile()); }

std::vector<uint8_t> NearSrgbProfile(double redShiftX, double gamma, const cmsCIEXYZ* whitePoint,
                                     const char* description) {
    cmsCIExyYTRIPLE primaries = kSrgbPrimaries;
    primaries.Red.x += redShiftX;
    std::vector<uint8_t> bytes = RgbProfile(primaries, gamma, description);
    if (whitePoint == nullptr) return bytes;
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, whitePoint);
    return Saved(profile);
}

std::vector<uint8_t> SrgbBesideATableProfile() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsPipeline* table = SampledTable(3, RedForGreen);
    cmsWriteTag(profile, cmsSigAToB0Tag, table);
    cmsPipelineFree(table);
    return Saved(profile);
}

std::vector<uint8_t> AdobeLikeProfile() { return RgbProfile(kAdobePrimaries, 2.2, "Adobe-RGB-like"); }

std::vector<uint8_t> LinearGreyProfile() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    Describe(profile, "linear grey");
    cmsFreeToneCurve(linear);
    return Saved(profile);
}

std::vector<uint8_t> SwappedInkProfile() {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* table = SampledTable(4, SwappedInks);
    cmsWriteTag(profile, cmsSigAToB0Tag, table);
    cmsPipelineFree(table);
    Describe(profile, "swapped inks");
    return Saved(profile);
}

void ConvertFromSrgb(const std::vector<uint8_t>& profile, PixelImage* pixels) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE target = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHTRANSFORM transform =
        cmsCreateTransform(srgb, TYPE_BGRA_8, target, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_COPY_ALPHA);
    std::vector<uint8_t> converted(pixels->bgra.size());
    const auto pixelCount = static_cast<cmsUInt32Number>(converted.size() / 4);
    cmsDoTransform(transform, pixels->bgra.data(), converted.data(), pixelCount);
    pixels->bgra = std::move(converted);
    cmsDeleteTransform(transform);
    cmsCloseProfile(target);
    cmsCloseProfile(srgb);
}
