// tilemint-cli --color-manage on photos made here from a sample: one
// converted into Adobe-RGB-like colours with its profile embedded, as a
// camera set to Adobe RGB writes it, beside untagged, sRGB-tagged,
// damaged-profile and hostile-profile ones; an ignored profile is said on
// stderr and in the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/imaging.h"
#include "platform/imaging_libjpeg/jpeg_decoder.h"
#include "tests/support/cli_child.h"
#include "tests/support/colour_profiles_portable.h"
#include "tests/support/ico_reader.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/pixel_images.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

// The sample's pixels as decoded, at full size: its 600 rows are not scaled.
PixelImage SamplePixels(const char* sample) {
    const std::string path = (fs::path(TILEMINT_SOURCE_DIR) / "samples" / sample).string();
    Picture picture = DecodePicture(path.c_str(), DecodeOptions{});
    PixelImage pixels;
    if (picture.handle != nullptr) pixels = static_cast<const DecodedPicture*>(picture.handle)->pixels;
    ReleasePicture(&picture);
    return pixels;
}

void WritePhoto(const fs::path& path, const PixelImage& pixels, std::vector<uint8_t> profile) {
    JpegRecipe recipe;
    recipe.width = pixels.width;
    recipe.height = pixels.height;
    recipe.colourAt = [&pixels](int32_t x, int32_t y) { return PixelOf(pixels, x, y); };
    recipe.iccProfile = std::move(profile);
    WriteBytes(path.string(), MakeJpeg(recipe));
}

// PSNR in dB of the 256 images of two icons, over red, green and blue.
double Psnr256(const fs::path& a, const fs::path& b) {
    IcoFile first, second;
    const std::string aBytes = ReadText(a), bBytes = ReadText(b);
    if (!ParseIco(std::vector<uint8_t>(aBytes.begin(), aBytes.end()), &first) ||
        !ParseIco(std::vector<uint8_t>(bBytes.begin(), bBytes.end()), &second)) {
        return 0;
    }
    double squares = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const uint8_t* p = PixelAt(first.images[0], x, y);
            const uint8_t* q = PixelAt(second.images[0], x, y);
            for (int c = 0; c < 3; ++c) squares += (p[c] - q[c]) * (p[c] - q[c]);
        }
    }
    return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * 256 * 256 * 3 / squares);
}

TEST(CliPortableTest, ColorManage_AdobeRgbPhotoGetsItsColours_OthersKeepTheirBytes_IgnoredProfilesSaid) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    CopySample("nature/flowers/YellowFlower.jpg", in / "original.jpg");
    const PixelImage srgb = SamplePixels("nature/flowers/YellowFlower.jpg");
    ASSERT_EQ(srgb.width, 960);
    PixelImage adobe = srgb;
    const std::vector<uint8_t> adobeProfile = AdobeLikeProfile();
    ConvertFromSrgb(adobeProfile, &adobe);
    WritePhoto(in / "adobe.jpg", adobe, adobeProfile);
    WritePhoto(in / "adobe-untagged.jpg", adobe, {});
    WritePhoto(in / "srgb.jpg", srgb, SrgbProfile());
    WritePhoto(in / "damaged.jpg", adobe, std::vector<uint8_t>(adobeProfile.begin(), adobeProfile.begin() + 300));
    // A table that would turn every colour into its opposite, in curves of
    // thousands of segments, and nothing else.
    WritePhoto(in / "float-table.jpg", adobe, WithFloatTable({}, 3, 4000));

    const CliResult plain = RunCli(root, Quoted(in) + " " + Quoted(root / "plain"));
    const fs::path report = root / "report.jsonl";
    const CliResult managed = RunCli(
        root, "--quiet --color-manage --report " + Quoted(report) + " " + Quoted(in) + " " + Quoted(root / "managed"));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(managed.exitCode, 0) << managed.err;
    const fs::path original = root / "plain" / "original.ico";
    EXPECT_GE(Psnr256(root / "managed" / "adobe.ico", original), 32.0);
    // The fixture is as dull as such photos are without colour management,
    // its profile unread.
    EXPECT_LT(Psnr256(root / "plain" / "adobe.ico", original), 28.0);
    EXPECT_TRUE(ReadText(root / "plain" / "adobe.ico") == ReadText(root / "plain" / "adobe-untagged.ico"));
    for (const char* same : {"original.ico", "srgb.ico", "damaged.ico", "adobe-untagged.ico"}) {
        SCOPED_TRACE(same);
        EXPECT_TRUE(ReadText(root / "managed" / same) == ReadText(root / "plain" / same));
    }
    EXPECT_TRUE(ReadText(root / "managed" / "float-table.ico") == ReadText(root / "plain" / "adobe-untagged.ico"));

    // Converted all the same, and said so: on stderr (even under --quiet)
    // and as the converted file's detail.
    struct Ignored {
        const char* file;
        const char* why;
    };
    const Ignored kIgnored[] = {
        {"damaged.jpg", "colour profile ignored: damaged"},
        {"float-table.jpg", "colour profile ignored: only multiProcessElement tables, which are not read"},
    };
    std::map<std::string, nlohmann::json> entries = ReadReport(report);
    for (const Ignored& ignored : kIgnored) {
        SCOPED_TRACE(ignored.file);
        const std::string line = "tilemint-cli: " + (in / ignored.file).string() + ": " + ignored.why + "\n";
        EXPECT_NE(managed.err.find(line), std::string::npos) << managed.err;
        EXPECT_EQ(entries[ignored.file].value("status", ""), "converted");
        EXPECT_EQ(entries[ignored.file].value("detail", ""), ignored.why);
    }
    EXPECT_EQ(entries["adobe.jpg"].count("detail"), 0u);
    EXPECT_EQ(std::count(managed.err.begin(), managed.err.end(), '\n'), 2);
    RemoveTree(root);
}

// Without --color-manage, the photo whose profile it would have converted is
// named in the report by its profile's description, and the summary says
// once how many there were and what converts them; with it, neither.
TEST(CliPortableTest, ColorManageOff_ProfileOtherThanSrgbHintedOnceAndNamedInTheReport) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const PixelImage srgb = SamplePixels("nature/flowers/YellowFlower.jpg");
    for (const char* adobe : {"adobe.jpg", "deeper/adobe.jpg"}) {
        fs::create_directories((in / adobe).parent_path());
        WritePhoto(in / adobe, srgb, AdobeLikeProfile());
    }
    WritePhoto(in / "srgb.jpg", srgb, SrgbProfile());
    WritePhoto(in / "grey-profile.jpg", srgb, LinearGreyProfile());  // not the picture's colour space: ignored
    WritePhoto(in / "untagged.jpg", srgb, {});
    const std::string folders = Quoted(in) + " " + Quoted(root / "out");
    const CliResult plain = RunCli(root, "--report " + Quoted(root / "plain.jsonl") + " " + folders);
    const CliResult managed = RunCli(root, "--color-manage --report " + Quoted(root / "managed.jsonl") + " " + folders);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(managed.exitCode, 0) << managed.err;
    const std::string hint =
        "2 photos have a colour profile other than sRGB, left as stored; --color-manage converts them\n";
    EXPECT_EQ(CountOf(plain.out, hint), 1u) << plain.out;
    const size_t summary = plain.out.find("converted 5, failed 0, skipped 0, ");
    ASSERT_NE(summary, std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find(hint), plain.out.find('\n', summary) + 1) << "under the summary: " << plain.out;
    EXPECT_EQ(managed.out.find("colour profile"), std::string::npos) << managed.out;
    for (const auto& [path, object] : ReadReport(root / "plain.jsonl")) {
        EXPECT_EQ(object.value("profile", ""), path.find("adobe") != std::string::npos ? "Adobe-RGB-like" : "") << path;
    }
    for (const auto& [path, object] : ReadReport(root / "managed.jsonl"))
        EXPECT_FALSE(object.contains("profile")) << path;
    RemoveTree(root);
}

}  // namespace
