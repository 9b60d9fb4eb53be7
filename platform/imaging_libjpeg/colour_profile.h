// Colour management for the portable decoder: the ICC profile gathered from
// a JPEG's APP2 markers, the test that tells an sRGB profile, and the
// conversion of decoded pixels to sRGB with Little CMS, through transforms
// that each thread keeps. A profile reaches Little CMS only through the
// checks of profile_checks.h, and Little CMS allocates for it only within
// its cap (lcms_context.h); a profile that fails either is ignored, and
// says why. It reads no file and knows nothing of libjpeg; the decoder
// hands it marker bytes and pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pixels/resampler.h"
#include "platform/imaging_libjpeg/profile_checks.h"

// A larger profile is ignored: camera and phone profiles take a few
// kilobytes, the largest print profiles a few megabytes.
constexpr size_t kMaxProfileBytes = size_t{4} << 20;

// The ICC_PROFILE chunks of one JPEG header, in the order its APP2 markers
// bring them: each is numbered from 1 and knows how many make the profile.
struct ProfileChunk {
    uint8_t number = 0;
    uint8_t count = 0;
    size_t offset = 0;  // where its bytes start in ProfileChunks::bytes
    size_t size = 0;
};
struct ProfileChunks {
    // False: the chunks are only measured, their bytes not kept, so that
    // the decode can count what they will hold before it holds it.
    bool keepBytes = true;
    std::vector<ProfileChunk> chunks;
    std::vector<uint8_t> bytes;
    size_t totalBytes = 0;  // of every chunk taken, kept or measured
    bool tooLarge = false;  // their bytes passed kMaxProfileBytes; no more are taken
};

// Takes the data of one APP2 marker (after its length); a marker that is
// not an ICC_PROFILE chunk is passed over.
void AddProfileChunk(ProfileChunks* chunks, const uint8_t* data, size_t size);

// The profile the chunks make, in their numbers' order; empty, with the
// problem, when they do not make one whole (or were only measured) (a chunk missing or twice,
// counts that disagree) or it would be larger than kMaxProfileBytes.
// Empty without a problem for no chunks.
std::vector<uint8_t> AssembleProfile(const ProfileChunks& chunks, ProfileProblem* problem);

// What Little CMS may allocate for a profile of profileBytes, its reading
// of the profile and the transform made of it together: the transform's
// cap, its share of a memory budget of budgetBytes (a sixteenth), never less
// than three copies of the profile and 1 MiB, never more than
// kMaxTransformBytes.
constexpr size_t kMaxTransformBytes = size_t{128} << 20;
size_t TransformCapBytes(size_t profileBytes, size_t budgetBytes);

// What the decoder left in a picture's 4 bytes a pixel: grey (repeated in
// blue, green and red, then alpha), blue-green-red-alpha, or CMYK, as most
// writers store it (0: no ink) or as Adobe's do (255: no ink).
enum class StoredColours { kGrey, kRgb, kCmyk, kInvertedCmyk };

// What a profile of profileBytes takes while its picture decodes, for the
// decoder's memory estimate under a budget of budgetBytes: its copies and
// the transform's cap, which a thread that keeps the transform already
// (KeepsTransformFor) does not need.
size_t ProfileWorkingBytes(size_t profileBytes, size_t budgetBytes);
bool KeepsTransformFor(const std::vector<uint8_t>& profile, StoredColours stored);

struct ColourConversion {
    bool converted = false;
    ProfileProblem problem = ProfileProblem::kNone;  // why the profile was ignored
};

// Converts pixels, as stored, from the colours profile describes to sRGB
// blue, green, red and opaque alpha, in place, with the relative
// colorimetric intent. Not converted, the pixels untouched, when there is
// nothing to convert (no profile, an sRGB one) or the profile is ignored:
// it fails the checks, Little CMS cannot read it or make a transform from
// it within the cap, or it is of another colour space than the picture's.
ColourConversion ConvertToSrgb(const std::vector<uint8_t>& profile, StoredColours stored, PixelImage* pixels);

// For a picture decoded without colour management: true when ConvertToSrgb
// would have converted it (through the same checks and the thread's kept
// transforms), with the profile's description (English, or its first; "no
// description" for none) in description, cut at a whole character to size
// bytes. False, description untouched, otherwise.
bool DescribeConvertibleProfile(const std::vector<uint8_t>& profile, StoredColours stored, char* description,
                                size_t size);
