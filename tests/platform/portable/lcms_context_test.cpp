// Little CMS's allocations under an account: what a transform takes is
// counted and given back, and a cap that refuses a block makes Little CMS
// fail with nothing left allocated, wherever the refusal comes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/portable/lcms_context.h"
#include "tests/support/colour_profiles_portable.h"

namespace {

// A transform from profile (CMYK) to sRGB made under account, or null;
// the profiles are closed again.
cmsHTRANSFORM MakeUnder(const std::vector<uint8_t>& profile, LcmsAccount* account) {
    const cmsContext context = CountedContext();
    OpenLcmsAccount(account);
    cmsHPROFILE inks = cmsOpenProfileFromMemTHR(context, profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
    cmsHTRANSFORM transform = nullptr;
    if (inks != nullptr && srgb != nullptr) {
        transform =
            cmsCreateTransformTHR(context, inks, TYPE_CMYK_8, srgb, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    }
    if (srgb != nullptr) cmsCloseProfile(srgb);
    if (inks != nullptr) cmsCloseProfile(inks);
    CloseLcmsAccount();
    return transform;
}

TEST(CountedContext, TransformsBlocks_CountedUntilItIsDeleted) {
    LcmsAccount account;
    account.capBytes = SIZE_MAX;
    cmsHTRANSFORM transform = MakeUnder(SwappedInkProfile(), &account);
    ASSERT_NE(transform, nullptr);
    EXPECT_FALSE(account.refused);
    // The profiles are gone, the transform's tables stay.
    EXPECT_GT(account.liveBytes, 0u);
    EXPECT_GT(account.peakBytes, account.liveBytes);
    cmsDeleteTransform(transform);
    EXPECT_EQ(account.liveBytes, 0u);
}

TEST(CountedContext, CapBelowWhatATransformNeeds_LittleCmsFails_NothingLeft) {
    const std::vector<uint8_t> profile = SwappedInkProfile();
    LcmsAccount whole;
    whole.capBytes = SIZE_MAX;
    cmsDeleteTransform(MakeUnder(profile, &whole));
    // A refusal at every stage of the work: reading the profile, building
    // the pipeline, optimising it.
    const size_t step = whole.peakBytes / 97 + 1;
    for (size_t cap = 0; cap < whole.peakBytes; cap += step) {
        SCOPED_TRACE(cap);
        LcmsAccount account;
        account.capBytes = cap;
        cmsHTRANSFORM transform = MakeUnder(profile, &account);
        EXPECT_TRUE(account.refused);
        EXPECT_LE(account.peakBytes, cap);
        // Little CMS may make a transform without a block it could do
        // without (a faster table); the caller discards it all the same.
        if (transform != nullptr) cmsDeleteTransform(transform);
        EXPECT_EQ(account.liveBytes, 0u);
    }
}

}  // namespace
