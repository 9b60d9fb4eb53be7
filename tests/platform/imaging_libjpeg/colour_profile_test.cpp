// Colour management in the portable backend: the profile made of its APP2
// chunks, which profiles convert a picture and which leave it as stored,
// what the conversion gives for RGB, grey and CMYK pictures, and the
// decoder's use of it on JPEG files made here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/imaging.h"
#include "platform/imaging_libjpeg/colour_profile.h"
#include "platform/imaging_libjpeg/jpeg_decoder.h"
#include "platform/memory_budget.h"
#include "tests/support/colour_profiles_portable.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/pixel_images.h"

namespace {

// One APP2 marker's data: the signature, the chunk's number and count, bytes.
std::vector<uint8_t> Chunk(uint8_t number, uint8_t count, const std::string& bytes,
                           const char* signature = "ICC_PROFILE") {
    std::vector<uint8_t> data(signature, signature + std::char_traits<char>::length(signature) + 1);
    data.push_back(number);
    data.push_back(count);
    data.insert(data.end(), bytes.begin(), bytes.end());
    return data;
}

std::vector<uint8_t> Assembled(const std::vector<std::vector<uint8_t>>& markers) {
    ProfileChunks chunks;
    for (const std::vector<uint8_t>& marker : markers) AddProfileChunk(&chunks, marker.data(), marker.size());
    ProfileProblem problem = ProfileProblem::kNone;
    return AssembleProfile(chunks, &problem);
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(AssembleProfile, ChunksInAnyOrder_MakeTheProfile_IncompleteOrInconsistentMakeNone) {
    struct Case {
        const char* label;
        std::vector<std::vector<uint8_t>> markers;
        std::string profile;  // empty: none
    };
    const Case kCases[] = {
        {"one chunk", {Chunk(1, 1, "whole")}, "whole"},
        {"in order", {Chunk(1, 3, "ab"), Chunk(2, 3, "cd"), Chunk(3, 3, "e")}, "abcde"},
        {"out of order", {Chunk(3, 3, "e"), Chunk(1, 3, "ab"), Chunk(2, 3, "cd")}, "abcde"},
        {"another APP2 between", {Chunk(1, 2, "ab"), Chunk(1, 1, "x", "MPF"), Chunk(2, 2, "cd")}, "abcd"},
        {"a chunk missing", {Chunk(1, 3, "ab"), Chunk(3, 3, "e")}, ""},
        {"a chunk twice, another missing", {Chunk(1, 2, "ab"), Chunk(1, 2, "ab")}, ""},
        {"counts disagree", {Chunk(1, 2, "ab"), Chunk(2, 3, "cd")}, ""},
        {"number 0", {Chunk(0, 1, "ab")}, ""},
        {"number past the count", {Chunk(2, 1, "ab")}, ""},
        {"no ICC_PROFILE chunk", {Chunk(1, 1, "ab", "ICC_PROFILX")}, ""},
        {"a marker too short for its header", {{'I', 'C', 'C'}}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Assembled(c.markers), Bytes(c.profile));
    }
}

TEST(AssembleProfile, LargerThanTheLimit_MakesNone) {
    const std::string half(kMaxProfileBytes / 2, 'p');
    EXPECT_EQ(Assembled({Chunk(1, 2, half), Chunk(2, 2, half)}).size(), kMaxProfileBytes);
    EXPECT_TRUE(Assembled({Chunk(1, 3, half), Chunk(2, 3, half), Chunk(3, 3, "1")}).empty());
}

// A few hundred colours spread over the whole cube, half transparent where
// alpha must stay.
PixelImage ColourCube() {
    return MakeImage(16, 16, [](int32_t x, int32_t y) {
        const int n = y * 16 + x;
        return Bgra{static_cast<uint8_t>(n % 7 * 42), static_cast<uint8_t>(n / 7 % 7 * 42),
                    static_cast<uint8_t>(n / 49 % 7 * 42), static_cast<uint8_t>(x < 8 ? 255 : 128)};
    });
}

// Media white points: D65 as ICC v2 display profiles store sRGB's, and D55.
constexpr cmsCIEXYZ kD65 = {0.9505, 1.0, 1.0891};
constexpr cmsCIEXYZ kD55 = {0.9568, 1.0, 0.9214};

// A few thousand segments a curve: Little CMS took seconds to evaluate a
// table like this, minutes at 65535.
constexpr int kStages = 3;
constexpr int kSegments = 4000;

TEST(ConvertToSrgb, SrgbProfilesAndProfilesThatDoNotFit_LeaveThePicture_IgnoredOnesSayWhy) {
    const std::vector<uint8_t> adobe = AdobeLikeProfile();
    std::vector<uint8_t> damaged = adobe;
    damaged.resize(damaged.size() / 2);
    const std::vector<uint8_t> inks = SwappedInkProfile();
    // SwappedInkProfile's A2B0 is a lutAToBType: its inputs in byte 8, its
    // grid where the offset at 24 says, the points a side in its first bytes.
    const size_t table = TagOffset(inks, "A2B0");
    std::vector<uint8_t> wideGrid = inks;
    for (size_t side = 0; side < 4; ++side) wideGrid[table + GetU32BE(inks, table + 24) + side] = 255;
    std::vector<uint8_t> threeInputs = inks;
    threeInputs[table + 8] = 3;
    std::vector<uint8_t> longCurve = TabulatedCurveProfile();
    PutU32BE(&longCurve, TagOffset(longCurve, "rTRC") + 8, 70000);
    // Its description is a multiLocalizedUnicodeType: the count of its
    // records at 8.
    std::vector<uint8_t> manyRecords = inks;
    PutU32BE(&manyRecords, TagOffset(manyRecords, "desc") + 8, 4500000);
    struct Case {
        const char* label;
        std::vector<uint8_t> profile;
        StoredColours stored;
        bool converts;
        ProfileProblem problem;
    };
    constexpr ProfileProblem kNone = ProfileProblem::kNone;
    // Adobe's profile on pictures of several kinds, one after the other:
    // the transforms a thread keeps are told apart by the picture's kind.
    const Case kCases[] = {
        {"no profile", {}, StoredColours::kRgb, false, kNone},
        {"Little CMS's sRGB", SrgbProfile(), StoredColours::kRgb, false, kNone},
        {"red 0.001 off sRGB's", NearSrgbProfile(0.001, 0, nullptr, "near sRGB"), StoredColours::kRgb, false, kNone},
        {"red 0.005 off sRGB's", NearSrgbProfile(0.005, 0, nullptr, "near sRGB"), StoredColours::kRgb, true, kNone},
        {"gamma 2.2", NearSrgbProfile(0, 2.2, nullptr, "sRGB, gamma 2.2"), StoredColours::kRgb, true, kNone},
        {"gamma 2.2 named sRGB", NearSrgbProfile(0, 2.2, nullptr, "sRGB IEC61966-2.1"), StoredColours::kRgb, false,
         kNone},
        {"ICC v2's white, D65", NearSrgbProfile(0, 0, &kD65, "near sRGB"), StoredColours::kRgb, false, kNone},
        {"another white, D55", NearSrgbProfile(0, 0, &kD55, "near sRGB"), StoredColours::kRgb, true, kNone},
        {"sRGB beside a table", SrgbBesideATableProfile(), StoredColours::kRgb, true, kNone},
        {"Adobe RGB", adobe, StoredColours::kRgb, true, kNone},
        {"Adobe RGB on grey", adobe, StoredColours::kGrey, false, ProfileProblem::kOtherColourSpace},
        {"Adobe RGB on CMYK", adobe, StoredColours::kInvertedCmyk, false, ProfileProblem::kOtherColourSpace},
        {"damaged", damaged, StoredColours::kRgb, false, ProfileProblem::kDamaged},
        {"not a profile", std::vector<uint8_t>(512, 'x'), StoredColours::kRgb, false, ProfileProblem::kDamaged},
        {"grey on colour", LinearGreyProfile(), StoredColours::kRgb, false, ProfileProblem::kOtherColourSpace},
        {"CMYK on colour", inks, StoredColours::kRgb, false, ProfileProblem::kOtherColourSpace},
        {"a float table and nothing else", WithFloatTable({}, kStages, kSegments), StoredColours::kRgb, false,
         ProfileProblem::kOnlyFloatTables},
        {"a grid of 255 points a side", wideGrid, StoredColours::kInvertedCmyk, false, ProfileProblem::kGridTooLarge},
        {"a table of three inputs for four inks", threeInputs, StoredColours::kInvertedCmyk, false,
         ProfileProblem::kChannelsMismatch},
        {"a curve of 70000 entries", longCurve, StoredColours::kRgb, false, ProfileProblem::kCurveTooLong},
        {"a description of 4.5 million records", manyRecords, StoredColours::kInvertedCmyk, false,
         ProfileProblem::kDamaged},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        PixelImage pixels = ColourCube();
        const ColourConversion conversion = ConvertToSrgb(c.profile, c.stored, &pixels);
        EXPECT_EQ(conversion.converted, c.converts);
        EXPECT_EQ(conversion.problem, c.problem);
        // A conversion may give the same bytes (a white point that a relative
        // conversion does not use); none may change them.
        EXPECT_TRUE(c.converts || pixels.bgra == ColourCube().bgra);
    }
}

TEST(ConvertToSrgb, AdobeRgbPicture_GivesBackTheSrgbColours_AlphaKept) {
    const std::vector<uint8_t> adobe = AdobeLikeProfile();
    const PixelImage original = ColourCube();
    PixelImage pixels = original;
    ConvertFromSrgb(adobe, &pixels);
    ASSERT_TRUE(ConvertToSrgb(adobe, StoredColours::kRgb, &pixels).converted);
    int worst = 0;
    for (int32_t y = 0; y < original.height; ++y) {
        for (int32_t x = 0; x < original.width; ++x) {
            EXPECT_EQ(PixelOf(pixels, x, y)[3], PixelOf(original, x, y)[3]);
            worst = std::max(worst, ChannelDistance(PixelOf(pixels, x, y), PixelOf(original, x, y)));
        }
    }
    // Adobe RGB's wider gamut holds sRGB's colours in fewer 8-bit steps,
    // fewest near black.
    EXPECT_LE(worst, 3);
}

TEST(ConvertToSrgb, FloatTableBesideTheColorants_IsNotRead) {
    const std::vector<uint8_t> adobe = AdobeLikeProfile();
    PixelImage alone = ColourCube();
    ASSERT_TRUE(ConvertToSrgb(adobe, StoredColours::kRgb, &alone).converted);
    PixelImage beside = ColourCube();
    const ColourConversion conversion =
        ConvertToSrgb(WithFloatTable(adobe, kStages, kSegments), StoredColours::kRgb, &beside);
    EXPECT_TRUE(conversion.converted);
    EXPECT_EQ(conversion.problem, ProfileProblem::kNone);
    EXPECT_TRUE(beside.bgra == alone.bgra);
}

uint8_t SrgbFromLinear(double linear) {
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(255 * encoded));
}

TEST(ConvertToSrgb, LinearGreyPicture_GetsSrgbsCurve) {
    PixelImage pixels = MakeImage(4, 1, [](int32_t x, int32_t) {
        const uint8_t grey = static_cast<uint8_t>(x * 85);
        return Bgra{grey, grey, grey, 255};
    });
    ASSERT_TRUE(ConvertToSrgb(LinearGreyProfile(), StoredColours::kGrey, &pixels).converted);
    for (int32_t x = 0; x < 4; ++x) {
        const uint8_t grey = SrgbFromLinear(x * 85 / 255.0);
        EXPECT_LE(ChannelDistance(PixelOf(pixels, x, 0), Bgra{grey, grey, grey, 255}), 1) << x;
    }
}

TEST(ConvertToSrgb, CmykPicture_ThroughItsProfile_Opaque) {
    // Adobe's inverted CMYK (255: no ink): red is full magenta and yellow,
    // blue full cyan and magenta. The profile reads the first two inks the
    // other way round.
    PixelImage pixels;
    pixels.width = 2;
    pixels.height = 1;
    pixels.bgra = {255, 0, 0, 255, /* blue: */ 0, 0, 255, 255};
    ASSERT_TRUE(ConvertToSrgb(SwappedInkProfile(), StoredColours::kInvertedCmyk, &pixels).converted);
    EXPECT_LE(ChannelDistance(PixelOf(pixels, 0, 0), Bgra{0, 255, 0, 255}), 3);
    EXPECT_LE(ChannelDistance(PixelOf(pixels, 1, 0), Bgra{255, 0, 0, 255}), 3);
}

// The cap is a sixteenth of the budget, within its floor of three copies of
// the profile and 1 MiB and its ceiling.
TEST(TransformCapBytes, TheTransformsShareOfTheBudget) {
    constexpr size_t kMiB = size_t{1} << 20;
    const struct {
        size_t profile;
        size_t budget;
        size_t cap;
    } kCases[] = {
        {kMiB, 16 * kMiB, 4 * kMiB},
        {kMiB, 512 * kMiB, 32 * kMiB},
        {kMiB, size_t{2} << 30, kMaxTransformBytes},
        {kMiB, size_t{64} << 30, kMaxTransformBytes},
        {4 * kMiB, 16 * kMiB, 13 * kMiB},
        {0, 0, kMiB},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.profile << " bytes under " << c.budget);
        EXPECT_EQ(TransformCapBytes(c.profile, c.budget), c.cap);
    }
}

// A sound profile whose transform takes more than three copies of it
// converts once the budget's share allows it; a thread of its own each
// time, as the verdict is kept for the thread's later pictures.
TEST(ConvertToSrgb, LargeGridProfile_IgnoredUnderASmallBudgetConvertedUnderALargerOne) {
    const std::vector<uint8_t> profile = LargeGridProfile(65);
    ASSERT_GT(profile.size(), size_t{1600000});
    const struct {
        size_t budget;
        bool converted;
    } kCases[] = {{size_t{16} << 20, false}, {size_t{512} << 20, true}, {size_t{64} << 30, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.budget);
        SetMemoryBudget(c.budget);
        ColourConversion conversion;
        PixelImage pixels = ColourCube();
        std::thread([&] { conversion = ConvertToSrgb(profile, StoredColours::kRgb, &pixels); }).join();
        EXPECT_EQ(conversion.converted, c.converted);
        EXPECT_EQ(conversion.problem, c.converted ? ProfileProblem::kNone : ProfileProblem::kTransformTooLarge);
    }
    SetMemoryBudget(kDefaultMemoryBudgetBytes);
}

TEST(ConvertToSrgb, MoreProfilesThanAThreadKeeps_EachConvertsAsAtFirst) {
    std::vector<std::vector<uint8_t>> profiles;
    std::vector<PixelImage> first;
    for (int n = 1; n <= 6; ++n) {
        profiles.push_back(NearSrgbProfile(0.01 * n, 0, nullptr, "off sRGB"));
        PixelImage pixels = ColourCube();
        ASSERT_TRUE(ConvertToSrgb(profiles.back(), StoredColours::kRgb, &pixels).converted);
        first.push_back(pixels);
    }
    for (size_t round = 0; round < 2; ++round) {
        for (size_t n = 0; n < profiles.size(); ++n) {
            SCOPED_TRACE(n);
            PixelImage pixels = ColourCube();
            ASSERT_TRUE(ConvertToSrgb(profiles[n], StoredColours::kRgb, &pixels).converted);
            EXPECT_TRUE(pixels.bgra == first[n].bgra);
        }
    }
}

// The decoded pixels of jpeg; empty when it gives no picture.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& jpeg, bool manageColour) {
    DecodeOptions options;
    options.manageColour = manageColour;
    Picture picture = DecodePictureBytes(jpeg.data(), jpeg.size(), options);
    std::vector<uint8_t> pixels;
    if (picture.handle != nullptr) pixels = static_cast<const DecodedPicture*>(picture.handle)->pixels.bgra;
    ReleasePicture(&picture);
    return pixels;
}

// A gradient through many colours, as a photo has them.
JpegRecipe Photo(JpegKind kind, std::vector<uint8_t> profile) {
    JpegRecipe recipe;
    recipe.kind = kind;
    recipe.width = 64;
    recipe.height = 48;
    recipe.colourAt = [](int32_t x, int32_t y) {
        return Bgra{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(255 - x * 2), 255};
    };
    recipe.iccProfile = std::move(profile);
    return recipe;
}

// A valid profile padded with zeros (beyond the size its header gives) to
// bytes in all.
std::vector<uint8_t> Padded(std::vector<uint8_t> profile, size_t bytes) {
    profile.resize(bytes, 0);
    return profile;
}

TEST(DecodePicture, ColourManaged_ForeignProfilesConvert_OthersDecodeAsWithout) {
    const std::vector<uint8_t> adobe = AdobeLikeProfile();
    struct Case {
        const char* label;
        JpegKind kind;
        std::vector<uint8_t> profile;
        bool converts;
    };
    const Case kCases[] = {
        {"untagged", JpegKind::kColour, {}, false},
        {"sRGB", JpegKind::kColour, SrgbProfile(), false},
        {"Adobe RGB", JpegKind::kColour, adobe, true},
        {"Adobe RGB in four markers", JpegKind::kColour, Padded(adobe, 200000), true},
        {"Adobe RGB past the size limit", JpegKind::kColour, Padded(adobe, kMaxProfileBytes + 1), false},
        {"damaged", JpegKind::kColour, std::vector<uint8_t>(adobe.begin(), adobe.begin() + 200), false},
        {"grey profile on colour", JpegKind::kColour, LinearGreyProfile(), false},
        {"grey", JpegKind::kGrayscale, LinearGreyProfile(), true},
        {"untagged CMYK", JpegKind::kCmyk, {}, false},
        {"CMYK", JpegKind::kCmyk, SwappedInkProfile(), true},
        {"a float table only", JpegKind::kColour, WithFloatTable({}, kStages, kSegments), false},
        {"a table of 256 entries a curve", JpegKind::kColour, TabulatedCurveProfile(), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> asStored = Decoded(MakeJpeg(Photo(c.kind, {})), false);
        const std::vector<uint8_t> tagged = MakeJpeg(Photo(c.kind, c.profile));
        ASSERT_FALSE(asStored.empty());
        EXPECT_TRUE(Decoded(tagged, false) == asStored);
        const std::vector<uint8_t> managed = Decoded(tagged, true);
        ASSERT_EQ(managed.size(), asStored.size());
        EXPECT_EQ(managed != asStored, c.converts);
        for (size_t i = 3; i < managed.size(); i += 4) ASSERT_EQ(managed[i], 255) << "opaque";
    }
}

TEST(DecodePicture, ColourManaged_ProfileInSeveralMarkers_ConvertsAsInOne) {
    const std::vector<uint8_t> adobe = AdobeLikeProfile();
    const std::vector<uint8_t> inOne = Decoded(MakeJpeg(Photo(JpegKind::kColour, adobe)), true);
    EXPECT_TRUE(Decoded(MakeJpeg(Photo(JpegKind::kColour, Padded(adobe, 200000))), true) == inOne);
}

// The decode reserves its profile's bytes and the transform's cap with its
// picture: under a budget that the test's thread holds an eighth of, a
// small photo waits for room with a profile of 1.65 MB, and without one
// goes through.
TEST(DecodePicture, EmbeddedProfile_CountedInTheDecodesReservation) {
    const std::vector<uint8_t> tagged = MakeJpeg(Photo(JpegKind::kColour, LargeGridProfile(65)));
    const std::vector<uint8_t> untagged = MakeJpeg(Photo(JpegKind::kColour, {}));
    constexpr size_t kBudget = size_t{8} << 20;
    ReturnKeptMemory();
    SetMemoryBudget(kBudget);
    ReserveMemory(kBudget / 8);
    // Whether the decode of jpeg waits for room before it is done.
    const auto waitsFor = [](const std::vector<uint8_t>& jpeg) {
        std::atomic<bool> done{false};
        std::thread decoder([&] {
            DecodeOptions options;
            options.manageColour = true;
            Picture picture = DecodePictureBytes(jpeg.data(), jpeg.size(), options);
            ReleasePicture(&picture);
            ReturnKeptMemory();
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (WaitingRequests() == 0 && !done && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        const bool waited = WaitingRequests() == 1;
        ReleaseMemory(kBudget / 8);
        decoder.join();
        ReserveMemory(kBudget / 8);
        return waited;
    };
    EXPECT_TRUE(waitsFor(tagged));
    EXPECT_FALSE(waitsFor(untagged));
    ReleaseMemory(kBudget / 8);
    ReturnKeptMemory();
    SetMemoryBudget(kDefaultMemoryBudgetBytes);
}

}  // namespace
