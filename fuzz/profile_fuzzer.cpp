// An embedded colour profile's bytes straight into the checks and, when
// they pass, into Little CMS through the counted context, as a decode with
// --color-manage hands them over: a profile that passes must be no larger
// than the one given and keep its header, and a conversion leaves every
// pixel opaque. The memory cap is the run's (-malloc_limit_mb in
// tools/test-sanitizers.sh): no profile may make Little CMS ask past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/imaging_libjpeg/colour_profile.h"
#include "platform/imaging_libjpeg/profile_checks.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

constexpr StoredColours kStoredColours[] = {StoredColours::kGrey, StoredColours::kRgb, StoredColours::kCmyk,
                                            StoredColours::kInvertedCmyk};

// A few pixels of every shade, so that curves and grids are all looked up,
// opaque where the fourth byte is alpha.
PixelImage SomePixels(StoredColours stored) {
    PixelImage pixels;
    pixels.width = 16;
    pixels.height = 4;
    pixels.bgra.resize(size_t{16} * 4 * 4);
    const bool alpha = stored == StoredColours::kGrey || stored == StoredColours::kRgb;
    for (size_t i = 0; i < pixels.bgra.size(); ++i)
        pixels.bgra[i] = alpha && i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 37);
    return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxProfileBytes) return 0;  // the decoder keeps no larger one
    const std::vector<uint8_t> profile(data, data + size);
    const CheckedProfile checked = CheckProfile(profile);
    if (checked.problem == ProfileProblem::kNone) {
        Check(checked.bytes.size() <= profile.size());
        Check(std::memcmp(checked.bytes.data(), profile.data(), std::min<size_t>(128, checked.bytes.size())) == 0);
    } else {
        Check(checked.bytes.empty());
    }
    Check(ProfileNote(checked.problem) != nullptr);

    // The length picks how the pixels are stored, so that every colour
    // space's transforms are made.
    const StoredColours stored = kStoredColours[size % 4];
    PixelImage pixels = SomePixels(stored);
    const ColourConversion conversion = ConvertToSrgb(profile, stored, &pixels);
    Check(pixels.bgra.size() == size_t{16} * 4 * 4);
    if (conversion.converted) {
        Check(conversion.problem == ProfileProblem::kNone);
        for (size_t i = 3; i < pixels.bgra.size(); i += 4) Check(pixels.bgra[i] == 255);
    }
    char description[64];
    std::memset(description, 'x', sizeof description);
    if (DescribeConvertibleProfile(profile, stored, description, sizeof description)) {
        Check(conversion.converted);
        Check(std::memchr(description, '\0', sizeof description) != nullptr);
    }
    return 0;
}
