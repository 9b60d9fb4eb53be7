/*
 * Builds ICC profiles in memory with Little CMS and hands them out as bytes, for tests that need a
 * profile with one particular trait. Matrix profiles go through RgbProfileOf, and table profiles
 * get a pipeline from SampledTable or a chain of float curves. Nearly every path ends in Saved,
 * which closes the handle, so descriptions and tags have to be written before it. The functions at
 * the end work on finished bytes: they find a tag, read or replace a number in it, or convert
 * pixels into a profile's colours.
 */
#include "tests/support/colour_profiles_portable.h"

#include <utility>

#include <lcms2.h>

namespace {

// sRGB's primaries (IEC 61966-2-1) and Adobe RGB (1998)'s, as x, y.
const cmsCIExyYTRIPLE kSrgbPrimaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
// Only green differs from sRGB: 0.21, 0.71 in place of 0.30, 0.60.
const cmsCIExyYTRIPLE kAdobePrimaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};

// The bytes of profile, which is closed; empty for no profile.
std::vector<uint8_t> Saved(cmsHPROFILE profile) {
    std::vector<uint8_t> bytes;
    cmsUInt32Number size = 0;
    // The call without a buffer only reports the size, and the second one fills the bytes.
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
    // The profile keeps its own copy of a written tag, so the text can be freed here. The tables
    // and curves below are freed after writing for the same reason.
    cmsMLUfree(text);
}

cmsCIExyY D65() {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    return white;
}

// Takes over curve and frees it, so a caller must not use it afterwards. The one curve serves red,
// green and blue.
std::vector<uint8_t> RgbProfileOf(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve, const char* description) {
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyY white = D65();
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    Describe(profile, description);
    cmsFreeToneCurve(curve);
    return Saved(profile);
}

std::vector<uint8_t> RgbProfile(const cmsCIExyYTRIPLE& primaries, double gamma, const char* description) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // A gamma of 0 asks for sRGB's own curve. The curve that cmsReadTag returns belongs to the
    // srgb profile, so it is duplicated before that profile is closed.
    cmsToneCurve* curve = gamma == 0 ? cmsDupToneCurve(static_cast<cmsToneCurve*>(cmsReadTag(srgb, cmsSigRedTRCTag)))
                                     : cmsBuildGamma(nullptr, gamma);
    cmsCloseProfile(srgb);
    return RgbProfileOf(primaries, curve, description);
}

// A table from device values to Lab, 9 grid points an axis, each point the
// Lab of the sRGB colour that rgbOf gives for its device values (0 to 1).
using RgbOf = void (*)(const double* device, double* rgb);

// What the sampling callback needs besides the grid point. channels may be at most 4, the size of
// the device array in SampleToLab.
struct SampleCargo {
    RgbOf rgbOf = nullptr;
    int channels = 0;
    cmsHTRANSFORM srgbToLab = nullptr;
};

// Called once for each grid point, with device values from 0 to 65535. With 9 points an axis the
// middle one comes in as about 32768, so rgbOf sees about 0.5. The Lab result is packed into the
// three 16-bit values of out, and TRUE lets the sampling go on.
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
cmsPipeline* SampledTable(int channels, RgbOf rgbOf, cmsUInt32Number gridPoints = 9) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    SampleCargo cargo;
    cargo.rgbOf = rgbOf;
    cargo.channels = channels;
    cargo.srgbToLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const auto inputs = static_cast<cmsUInt32Number>(channels);
    cmsPipeline* table = cmsPipelineAlloc(nullptr, inputs, 3);
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, gridPoints, inputs, 3, nullptr);
    // Sampling finishes within this call, so cargo can live on the stack and its transform can be
    // deleted below. The default 9 points make 729 samples for three channels and 6561 for four.
    cmsStageSampleCLut16bit(grid, SampleToLab, &cargo, 0);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, inputs, nullptr));
    // The pipeline owns a stage once it is inserted, so grid is not freed here. The stages around
    // it are given no curves, which makes them identities.
    cmsPipelineInsertStage(table, cmsAT_END, grid);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsDeleteTransform(cargo.srgbToLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return table;
}

// Swaps red and green: pure red (1, 0, 0) becomes pure green (0, 1, 0), which no rounding can
// hide.
void RedForGreen(const double* device, double* rgb) {
    rgb[0] = device[1];
    rgb[1] = device[0];
    rgb[2] = device[2];
}

// Each ink takes away its share of red, green or blue, and black of all
// three; the first two inks are magenta and cyan.
void SwappedInks(const double* inks, double* rgb) {
    // Full first ink alone, (1, 0, 0, 0), gives (1, 0, 1), magenta. Read in the usual CMYK order
    // it would be cyan, so the picture shows whether the profile was applied. Full black gives 0
    // in all three.
    const double black = 1 - inks[3];
    rgb[0] = (1 - inks[1]) * black;
    rgb[1] = (1 - inks[0]) * black;
    rgb[2] = (1 - inks[2]) * black;
}

}  // namespace

std::vector<uint8_t> SrgbProfile() { return Saved(cmsCreate_sRGBProfile()); }

// redShiftX is added to red's x, so 0.01 moves it from 0.64 to 0.65, and a gamma of 0 keeps sRGB's
// curve. A null whitePoint leaves the white that the library wrote.
std::vector<uint8_t> NearSrgbProfile(double redShiftX, double gamma, const cmsCIEXYZ* whitePoint,
                                     const char* description) {
    cmsCIExyYTRIPLE primaries = kSrgbPrimaries;
    primaries.Red.x += redShiftX;
    std::vector<uint8_t> bytes = RgbProfile(primaries, gamma, description);
    if (whitePoint == nullptr) return bytes;
    // Saved has already closed the first handle, so the bytes are opened again to replace the
    // white point and then saved once more.
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, whitePoint);
    return Saved(profile);
}

// The matrix and curves say sRGB while the table swaps red and green, so the converted colours
// tell which of the two a reader followed.
std::vector<uint8_t> SrgbBesideATableProfile() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsPipeline* table = SampledTable(3, RedForGreen);
    cmsWriteTag(profile, cmsSigAToB0Tag, table);
    cmsPipelineFree(table);
    return Saved(profile);
}

std::vector<uint8_t> AdobeLikeProfile() { return RgbProfile(kAdobePrimaries, 2.2, "Adobe-RGB-like"); }

std::vector<uint8_t> TabulatedCurveProfile() {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsUInt16Number table[256];
    // The factor 257 spreads 0 to 255 over the full 16-bit range, as 255 * 257 = 65535. The
    // profile thus holds the 2.2 curve as 256 points, not as a single gamma number.
    for (int i = 0; i < 256; ++i) table[i] = cmsEvalToneCurve16(gamma, static_cast<cmsUInt16Number>(i * 257));
    cmsFreeToneCurve(gamma);
    return RgbProfileOf(kAdobePrimaries, cmsBuildTabulatedToneCurve16(nullptr, 256, table), "tabulated");
}

std::vector<uint8_t> LinearGreyProfile() {
    // With a gamma of 1 a device value of one half stands for half the light, far from the usual
    // grey curves.
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    Describe(profile, "linear grey");
    cmsFreeToneCurve(linear);
    return Saved(profile);
}

// An ICC v4 input profile of space to Lab, D50 its white, its table to come.
cmsHPROFILE TableProfile(cmsColorSpaceSignature space) {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return profile;
}

std::vector<uint8_t> SwappedInkProfile() {
    cmsHPROFILE profile = TableProfile(cmsSigCmykData);
    // Four channels, to match the CMYK colour space set above.
    cmsPipeline* table = SampledTable(4, SwappedInks);
    cmsWriteTag(profile, cmsSigAToB0Tag, table);
    cmsPipelineFree(table);
    Describe(profile, "swapped inks");
    return Saved(profile);
}

// Leaves the colour as it is, so a profile built on it differs from others by the size of its
// grid.
void KeepColour(const double* device, double* rgb) {
    for (int i = 0; i < 3; ++i) rgb[i] = device[i];
}

// The table grows with the cube of gridPoints: 33 points an axis make 35937 grid points, or 107811
// values of 16 bits.
std::vector<uint8_t> LargeGridProfile(int gridPoints) {
    cmsHPROFILE profile = TableProfile(cmsSigRgbData);
    cmsPipeline* table = SampledTable(3, KeepColour, static_cast<cmsUInt32Number>(gridPoints));
    cmsWriteTag(profile, cmsSigAToB0Tag, table);
    cmsPipelineFree(table);
    Describe(profile, "large grid");
    return Saved(profile);
}

// Adds a float table of stages curve sets to base, or to a bare RGB profile without matrix or
// other tables when base is empty. Each stage turns x into 1 - x, so 0.25 becomes 0.75 and then
// 0.25 again: an even number of stages keeps the colour and an odd number inverts it. The number
// of segments changes the size of the table but not its result. It must be at least 1.
std::vector<uint8_t> WithFloatTable(const std::vector<uint8_t>& base, int stages, int segments) {
    cmsHPROFILE profile = nullptr;
    if (base.empty()) {
        profile = cmsCreateProfilePlaceholder(nullptr);
        cmsSetProfileVersion(profile, 4.3);
        cmsSetDeviceClass(profile, cmsSigInputClass);
        cmsSetColorSpace(profile, cmsSigRgbData);
        cmsSetPCS(profile, cmsSigXYZData);
    } else {
        profile = cmsOpenProfileFromMem(base.data(), static_cast<cmsUInt32Number>(base.size()));
    }
    // y = (-x + 1)^1 + 0 on each of segments equal parts of 0 to 1.
    const auto edge = [segments](int i) {
        return static_cast<cmsFloat32Number>(i) / static_cast<cmsFloat32Number>(segments);
    };
    std::vector<cmsCurveSegment> parts(static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        cmsCurveSegment& part = parts[static_cast<size_t>(i)];
        // With 4 segments the inner edges lie at 0.25, 0.5 and 0.75, and each part starts where
        // the one before it ends.
        part.x0 = i == 0 ? -1e22f : edge(i);  // the first and last reach beyond 0 and 1, as ICC wants
        part.x1 = i + 1 == segments ? 1e22f : edge(i + 1);
        // Type 6 is (a * x + b)^gamma + c, with the parameters in the order gamma, a, b, c. c
        // stays 0 because the vector zeroes its elements.
        part.Type = 6;
        part.Params[0] = 1;
        part.Params[1] = -1;
        part.Params[2] = 1;
    }
    cmsToneCurve* opposite = cmsBuildSegmentedToneCurve(nullptr, static_cast<cmsUInt32Number>(segments), parts.data());
    cmsToneCurve* curves[3] = {opposite, opposite, opposite};
    cmsPipeline* table = cmsPipelineAlloc(nullptr, 3, 3);
    for (int i = 0; i < stages; ++i) {
        // Each stage copies the curves, so the same three pointers serve every round and the one
        // curve is freed once, after the loop.
        cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    }
    cmsWriteTag(profile, cmsSigDToB1Tag, table);
    cmsPipelineFree(table);
    cmsFreeToneCurve(opposite);
    return Saved(profile);
}

uint32_t GetU32BE(const std::vector<uint8_t>& bytes, size_t at) {
    // Each byte is widened before its shift, since a first byte of 0x80 or more would not fit a
    // signed int. The caller makes sure that four bytes exist from at on.
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// The tag count stands at byte 128, after the header, and 12-byte entries follow from 132:
// signature, offset, size. The second entry therefore has its signature at 144 and its offset at
// 148. A result of 0 means no such tag, as the header occupies that place. signature needs four
// characters.
size_t TagOffset(const std::vector<uint8_t>& profile, const char* signature) {
    const uint32_t wanted = GetU32BE(std::vector<uint8_t>(signature, signature + 4), 0);
    const uint32_t count = GetU32BE(profile, 128);
    for (uint32_t i = 0; i < count; ++i) {
        if (GetU32BE(profile, 132 + 12 * i) == wanted) return GetU32BE(profile, 136 + 12 * i);
    }
    return 0;
}

void PutU32BE(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
    // The shifts run 24, 16, 8, 0, so the highest byte comes first, as GetU32BE reads it. Bytes
    // are overwritten in place and the vector does not grow.
    for (int i = 0; i < 4; ++i) (*bytes)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Here profile is the destination, so it must describe the way to device values as well, as a
// matrix profile does.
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
