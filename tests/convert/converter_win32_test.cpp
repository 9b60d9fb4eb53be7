// The converter on the Win32 backend: drive-letter paths with backslashes,
// its texts in code page 932, and a real photo through GDI+ and GDI into a
// whole icon whose 8- and 4-bit images carry the system's fixed palettes.
#include "convert/converter.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "convert/texts.h"
#include "tests/support/ico_reader.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/pixel_images.h"
#include "tests/support/status_recorder.h"
#include "tests/support/test_files.h"

namespace {

const std::string kHyou = "\x95\x5C";  // a CP932 kanji whose second byte is a backslash's

TEST(Win32Converter, TextsAreInCodePage932) {
    EXPECT_EQ(std::string(kConvertedFormat), "\x95\xCF\x8A\xB7=%d");
    EXPECT_EQ(std::string(kConvertingFormat), "\x95\xCF\x8A\xB7=%d out=%s in=%s");
}

TEST(Win32Converter, PathsOnDriveLetters) {
    struct Case { const char* relativeFolder; const char* fileName; const char* outputPath; const char* inputPath; };
    const Case cases[] = {
        {"trip", "Photo.JPG", "E:\\icons\\trip\\Photo.ico", "D:\\pics\\trip\\Photo.JPG"},
        {"", "Photo.JPG", "E:\\icons\\Photo.ico", "D:\\pics\\Photo.JPG"},
        {"a\\b", "a.b.jpg", "E:\\icons\\a\\b\\a.b.ico", "D:\\pics\\a\\b\\a.b.jpg"},
    };
    ConversionJob job;
    snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "E:\\icons");
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "D:\\pics\\");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputPath);
        IconPaths paths;
        ASSERT_TRUE(BuildIconPaths(&job, c.relativeFolder, c.fileName, &paths));
        EXPECT_STREQ(paths.outputPath, c.outputPath);
        EXPECT_STREQ(paths.inputPath, c.inputPath);
    }
}

TEST(Win32Converter, StatusTextCutToItsBufferEndsOnAWholeCharacter) {
    // Two paths of 259 and 258 bytes make a text of 532 bytes, whose byte 519
    // (offset 518) is the first byte of a double-byte character in the
    // input's name: the cut keeps 518 bytes, not half of that character.
    TempFolder temp;
    const std::string stem = [] {
        std::string run;
        for (int i = 0; i < 60; ++i) run += kHyou;
        return run;
    }();
    const auto rootOf = [&](char first, size_t bytes) {
        return Join(temp.path, first + std::string(bytes - temp.path.size() - 2, 'x'));
    };
    const std::string out = rootOf('o', 134);
    const std::string in = rootOf('i', 133);
    ConversionJob job;
    StatusRecorder recorder;
    RecordStatusInto(&job, &recorder);
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", in.c_str());
    snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", out.c_str());
    ConvertImageToIcon("", (stem + ".jpg").c_str(), &job);

    const std::string whole = std::string(kConvertedFormat, 4) + "=1 out=" + Join(out, stem + ".ico") + " in=" +
                              Join(in, stem + ".jpg");
    ASSERT_EQ(whole.size(), 532u);
    ASSERT_EQ(whole.substr(518, 2), kHyou);
    EXPECT_EQ(TextsOfPart(&recorder, kStatusFilePart), std::vector<std::string>{whole.substr(0, 518)});
}

std::set<std::vector<uint8_t>> ColourTables(const IcoFile& ico, uint16_t bitCount) {
    std::set<std::vector<uint8_t>> tables;
    for (const IcoImage& image : ico.images) {
        if (image.bitCount == bitCount) tables.insert(image.colours);
    }
    return tables;
}

TEST(Win32Converter, RealPhotoInADoubleByteFolderBecomesAWholeIcon) {
    TempFolder temp;
    const std::string in = Join(temp.path, "in");
    const std::string out = Join(temp.path, "out");
    const std::string inFolder = Join(in, kHyou);
    ASSERT_TRUE(CreateDirectoryA(in.c_str(), nullptr) && CreateDirectoryA(inFolder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(SamplePath("Garden.JPG").c_str(), Join(inFolder, "Garden.JPG").c_str(), TRUE));

    ConversionJob job;
    StatusRecorder recorder;
    RecordStatusInto(&job, &recorder);
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", in.c_str());
    snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", out.c_str());
    job.settings.crop = 1;
    ConvertImageToIcon(kHyou.c_str(), "Garden.JPG", &job);

    const std::string icon = Join(Join(out, kHyou), "Garden.ico");
    EXPECT_EQ(job.counts.failed, 0);
    EXPECT_EQ(TextsOfPart(&recorder, kStatusFilePart),
              std::vector<std::string>{"\x95\xCF\x8A\xB7=1 out=" + icon + " in=" + Join(inFolder, "Garden.JPG")});
    IcoFile ico;
    ASSERT_TRUE(ParseIco(ReadWholeFile(icon), &ico));
    EXPECT_EQ(ico.bytes.size(), 325638u);
    ASSERT_EQ(ico.images.size(), 16u);
    // GDI reduces to fixed palettes: one table for all five 8-bit images, one
    // for the 4-bit ones, where an adaptive reduction would vary per image.
    EXPECT_EQ(ColourTables(ico, 8).size(), 1u);
    EXPECT_EQ(ColourTables(ico, 4).size(), 1u);
    EXPECT_EQ(ico.images[3].colours.size(), 64u);
}

TEST(Win32Converter, TurnedPictureGivesTheIconOfItsUprightSelfInBothModes) {
    // A wide "F" stored lying on its left side (orientation 6), and the same
    // picture stored standing. Its cells fill whole blocks of 8 x 8 pixels in
    // one colour, so that both files decode to the same pixels, turned.
    const auto inF = [](int32_t cellX, int32_t cellY) {
        return cellX == 1 || (cellY == 0 && cellX <= 5) || (cellY == 2 && cellX <= 3);
    };
    const auto uprightAt = [&](int32_t x, int32_t y) {
        return inF(x / 8, y / 8) ? Bgra{0, 0, 255, 255} : Bgra{255, 0, 0, 255};
    };
    JpegRecipe upright;
    upright.width = 40;
    upright.height = 56;
    upright.orientation = 1;
    upright.colourAt = uprightAt;
    JpegRecipe lying = upright;
    lying.width = 56;
    lying.height = 40;
    lying.orientation = 6;
    lying.colourAt = [&](int32_t x, int32_t y) { return uprightAt(39 - y, x); };
    for (const uint8_t crop : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(crop ? "crop" : "shrink");
        TempFolder temp;
        ConversionJob job;
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", temp.path.c_str());
        snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", temp.path.c_str());
        job.settings.crop = crop;
        WriteBytes(Join(temp.path, "lying.jpg"), MakeJpeg(lying));
        WriteBytes(Join(temp.path, "kept.jpg"), MakeJpeg(lying));
        WriteBytes(Join(temp.path, "standing.jpg"), MakeJpeg(upright));
        ConvertImageToIcon("", "lying.jpg", &job);
        ConvertImageToIcon("", "standing.jpg", &job);
        job.settings.keepOrientation = 1;
        ConvertImageToIcon("", "kept.jpg", &job);
        EXPECT_EQ(job.counts.failed, 0);

        const std::vector<uint8_t> standing = ReadWholeFile(Join(temp.path, "standing.ico"));
        EXPECT_EQ(standing.size(), 325638u);
        EXPECT_EQ(ReadWholeFile(Join(temp.path, "lying.ico")), standing);
        EXPECT_NE(ReadWholeFile(Join(temp.path, "kept.ico")), standing);
    }
}

}  // namespace
