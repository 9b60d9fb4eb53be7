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

// The swapped inks' colour in Lab for a grid point of CMYK (0: no ink).
struct InkCargo {
    cmsHTRANSFORM srgbToLab = nullptr;
};

int SampleSwappedInks(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto share = [](cmsUInt16Number ink) { return 1.0 - ink / 65535.0; };
    const double black = share(in[3]);
    const double rgb[3] = {share(in[1]) * black, share(in[0]) * black, share(in[2]) * black};
    cmsCIELab lab;
    cmsDoTransform(static_cast<InkCargo*>(cargo)->srgbToLab, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

}  // namespace

std::vector<uint8_t> SrgbProfile() { return Saved(cmsCreate_sRGBProfile()); }

std::vector<uint8_t> NearSrgbProfile(double redShiftX, double gamma, const char* description) {
    cmsCIExyYTRIPLE primaries = kSrgbPrimaries;
    primaries.Red.x += redShiftX;
    return RgbProfile(primaries, gamma, description);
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
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    InkCargo cargo;
    cargo.srgbToLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // Curves, a grid, curves: the shape an AToB table of ICC v4 takes.
    cmsPipeline* table = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(grid, SampleSwappedInks, &cargo, 0);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(table, cmsAT_END, grid);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));

    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsWriteTag(profile, cmsSigAToB0Tag, table);
    Describe(profile, "swapped inks");
    cmsPipelineFree(table);
    cmsDeleteTransform(cargo.srgbToLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return Saved(profile);
}

void ConvertFromSrgb(const std::vector<uint8_t>& profile, PixelImage* pixels) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE target = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHTRANSFORM transform =
        cmsCreateTransform(srgb, TYPE_BGRA_8, target, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_COPY_ALPHA);
    std::vector<uint8_t> converted(pixels->bgra.size());
    cmsDoTransform(transform, pixels->bgra.data(), converted.data(), static_cast<cmsUInt32Number>(converted.size() / 4));
    pixels->bgra = std::move(converted);
    cmsDeleteTransform(transform);
    cmsCloseProfile(target);
    cmsCloseProfile(srgb);
}
