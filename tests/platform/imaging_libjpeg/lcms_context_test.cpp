// Little CMS's allocations under an account: what a transform takes is
// counted and given back, and a cap that refuses a block makes Little CMS
// fail, wherever the refusal comes, without a crash and with nothing left
// allocated once the account is freed (the sanitizers' build checks both).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/imaging_libjpeg/lcms_context.h"
#include "tests/support/colour_profiles_portable.h"

namespace {

// A transform from profile, for pixels of format, to sRGB made under
// account, or null; the profiles are closed again.
cmsHTRANSFORM MakeUnder(const std::vector<uint8_t>& profile, cmsUInt32Number format, LcmsAccount* account) {
    const cmsContext context = CountedContext();
    OpenLcmsAccount(account);
    cmsHPROFILE source =
        cmsOpenProfileFromMemTHR(context, profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
    cmsHTRANSFORM transform = nullptr;
    if (source != nullptr && srgb != nullptr) {
        transform = cmsCreateTransformTHR(context, source, format, srgb, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    }
    if (srgb != nullptr) cmsCloseProfile(srgb);
    if (source != nullptr) cmsCloseProfile(source);
    CloseLcmsAccount();
    return transform;
}

TEST(CountedContext, TransformsBlocks_CountedUntilItIsDeleted) {
    LcmsAccount account;
    account.capBytes = SIZE_MAX;
    cmsHTRANSFORM transform = MakeUnder(SwappedInkProfile(), TYPE_CMYK_8, &account);
    ASSERT_NE(transform, nullptr);
    EXPECT_FALSE(account.refused);
    // The profiles are gone, the transform's tables stay.
    EXPECT_GT(account.liveBytes, 0u);
    EXPECT_GT(account.peakBytes, account.liveBytes);
    cmsDeleteTransform(transform);
    EXPECT_EQ(account.liveBytes, 0u);
}

TEST(CountedContext, CapBelowWhatATransformNeeds_LittleCmsFailsWithoutACrash_NothingLeft) {
    struct Case {
        const char* label;
        std::vector<uint8_t> profile;
        cmsUInt32Number format;
    };
    // A colour table, colorants and curves, a grey curve: Little CMS loses
    // blocks on the way out of some refusals, and wrote into a lock it
    // could not allocate.
    const Case kCases[] = {
        {"CMYK", SwappedInkProfile(), TYPE_CMYK_8},
        {"RGB", AdobeLikeProfile(), TYPE_BGRA_8},
        {"grey", LinearGreyProfile(), TYPE_GRAY_8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        LcmsAccount whole;
        whole.capBytes = SIZE_MAX;
        cmsDeleteTransform(MakeUnder(c.profile, c.format, &whole));
        // A refusal at every stage of the work: reading the profile,
        // building the pipeline, optimising it.
        const size_t step = whole.peakBytes / 300 + 1;
        for (size_t cap = 0; cap < whole.peakBytes; cap += step) {
            SCOPED_TRACE(cap);
            LcmsAccount account;
            account.capBytes = cap;
            cmsHTRANSFORM transform = MakeUnder(c.profile, c.format, &account);
            EXPECT_TRUE(account.refused);
            EXPECT_LE(account.peakBytes, cap);
            // Little CMS may make a transform without a block it could do
            // without (a faster table); the caller discards it all the same.
            if (transform != nullptr) cmsDeleteTransform(transform);
            FreeLcmsAccount(&account);
            EXPECT_EQ(account.liveBytes, 0u);
            EXPECT_EQ(account.blocks, nullptr);
        }
    }
}

}  // namespace
