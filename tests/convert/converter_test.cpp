/*
 * Converts single pictures to icons on real files and checks the icon, the job's counts, the
 * status text and the failure line. Most tests build a Fixture, put a picture or an obstacle into
 * its tree, run ConvertImageToIcon and then read back the output folder and what the recorder took
 * in. StoreIcon and BuildIconPaths, the steps for writing and for naming, are also called
 * directly. Settings and obstacles must be in place before the call, and listings of the output
 * folder show whether an old icon survived or a temporary file was left.
 */
#include "convert/converter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "convert/icon_slots.h"
#include "convert/texts.h"
#include "platform/files.h"
#include "platform/jpeg_markers.h"
#include "tests/support/ico_reader.h"
#include "tests/support/scan_bombs.h"
#include "tests/support/status_recorder.h"
#include "tests/support/test_files.h"

namespace {

// Each record as "path|line".
using RecordLines = std::vector<std::string>;

// A job over in/ and out/ of a fresh temporary folder.
struct Fixture {
    // Stays the first member: the initialisers of in and out read folder.path, and members are
    // initialised in the order they are declared.
    TempFolder folder;
    std::string in = Join(folder.path, "in");
    std::string out = Join(folder.path, "out");
    ConversionJob job;
    StatusRecorder recorder;
    // Makes only in/. The output folder is left for the conversion to create, so a test that needs
    // something there beforehand makes it itself, and one test relies on its absence.
    Fixture() {
        MakeFolders(in);
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", in.c_str());
        snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", out.c_str());
        RecordStatusInto(&job, &recorder);
    }
};

// Tells whether a 32-bit image has a pixel that is not black. It steps four bytes at a time and
// skips the fourth, the alpha, so an opaque but wholly black image still gives false.
bool AnyColour(const IcoImage& image) {
    for (size_t at = 0; at < image.xorBits.size(); at += 4) {
        if (image.xorBits[at] | image.xorBits[at + 1] | image.xorBits[at + 2]) return true;
    }
    return false;
}

TEST(ConvertImageToIcon, RealPhotoInBothModesGivesSixteenImages) {
    // LadyBird is 1024 x 640: Shrink leaves margins above and below.
    for (const int crop : {1, 0}) {
        SCOPED_TRACE(crop ? "crop" : "shrink");
        Fixture f;
        f.job.settings.crop = static_cast<uint8_t>(crop);
        MakeFolders(Join(f.in, "trip"));
        // The extra dot and the upper-case extension are deliberate: only the part after the last
        // dot may change, giving Lady.Bird.ico.
        CopySample("nature/LadyBird.jpg", Join(Join(f.in, "trip"), "Lady.Bird.JPG"));

        ConvertImageToIcon("trip", "Lady.Bird.JPG", &f.job);

        EXPECT_EQ(f.job.processed, 1);
        EXPECT_EQ(f.job.counts.failed, 0);
        EXPECT_EQ(f.job.counts.converted, 1);
        IcoFile ico;
        ASSERT_TRUE(ParseIco(ReadWholeFile(Join(Join(f.out, "trip"), "Lady.Bird.ico")), &ico));
        ASSERT_EQ(ico.bytes.size(), 325638u);
        EXPECT_EQ(ListNames(Join(f.out, "trip")), std::vector<std::string>{"Lady.Bird.ico"});
        // The images are expected in the order of kIconSlots, so one index serves for both the
        // parsed icon and the table.
        for (size_t slot = 0; slot < kIconSlotCount; ++slot) {
            SCOPED_TRACE(slot);
            const IcoImage& image = ico.images[slot];
            const int side = kIconSlots[slot].side;
            EXPECT_EQ(image.bitCount, kIconSlots[slot].bitsPerPixel);
            // Shrink scales the height by 640/1024 and centres it. For a side of 256 the picture
            // is 160 rows high, so top is (256 - 160) / 2 = 48; for 16 it is (16 - 10) / 2 = 3.
            const int top = crop ? 0 : (side - side * 640 / 1024) / 2;  // the drawn rectangle's top
            if (image.bitCount == 32) {
                EXPECT_TRUE(AnyColour(image));
                EXPECT_EQ(PixelAt(image, side / 2, side / 2)[3], 255);  // the picture is opaque
                EXPECT_EQ(PixelAt(image, side / 2, 0)[3], crop ? 255 : 0);
                // At 32 bits alpha alone carries the transparency, so the mask bit stays clear
                // even in Shrink's margin, where alpha is 0.
                EXPECT_FALSE(MaskBitAt(image, side / 2, 0));
            } else {
                EXPECT_FALSE(MaskBitAt(image, side / 2, side / 2));
                // Below 32 bits there is no alpha, and the mask marks the margin instead: set in
                // the top row for Shrink, clear for crop.
                EXPECT_EQ(MaskBitAt(image, side / 2, 0), !crop);
                EXPECT_EQ(MaskBitAt(image, 0, top), false);
                if (top > 0) {
                    // Together with the check of row top, this pins the edge to the exact row: top
                    // is drawn and the row just above it is still margin.
                    EXPECT_TRUE(MaskBitAt(image, 0, top - 1));
                }
            }
        }
    }
}

// So that --update can tell a picture whose content changed with an older
// time (restored from a backup) from one whose icon is its own.
TEST(ConvertImageToIcon, TheIconHasThePictureModificationTime) {
    Fixture f;
    const std::string picture = Join(f.in, "a.jpg");
    CopySample("Storm.jpg", picture);
    const int64_t pictureTime = 1356998400123456700;  // 2013, in steps of 100 ns
    ASSERT_TRUE(SetFileModifiedNanoseconds(picture.c_str(), pictureTime));

    ConvertImageToIcon("", "a.jpg", &f.job);

    ASSERT_EQ(f.job.counts.converted, 1);
    EXPECT_EQ(FileModifiedNanoseconds(Join(f.out, "a.ico").c_str()), pictureTime);
}

TEST(ConvertImageToIcon, ShowsTheCountAndBothPathsFirst) {
    Fixture f;
    CopySample("Storm.jpg", Join(f.in, "a.b.jpg"));
    // The count goes up before the text is made, so four pictures already processed show as 5.
    f.job.processed = 4;
    ConvertImageToIcon("", "a.b.jpg", &f.job);
    char expected[2 * kMaxPath];
    snprintf(expected, sizeof expected, kConvertingFormat, 5, Join(f.out, "a.b.ico").c_str(),
             Join(f.in, "a.b.jpg").c_str());
    EXPECT_EQ(TextsOfPart(&f.recorder, kStatusFilePart), std::vector<std::string>{expected});
    EXPECT_TRUE(FileExists(Join(f.out, "a.b.ico")));
}

TEST(ConvertImageToIcon, ShowsTheStatusTextAlsoWhenTheIconsFolderCannotBeOpened) {
    Fixture f;
    MakeFolders(Join(f.in, "trip"));
    CopySample("Storm.jpg", Join(Join(f.in, "trip"), "Storm.jpg"));
    MakeFolders(f.out);
    // A plain file has the name of the folder the icon needs, so that folder can be neither made
    // nor opened. The text must still appear once, beside the one failure.
    WriteText(Join(f.out, "trip"), "a file where the folder goes");

    ConvertImageToIcon("trip", "Storm.jpg", &f.job);

    char expected[2 * kMaxPath];
    snprintf(expected, sizeof expected, kConvertingFormat, 1, Join(Join(f.out, "trip"), "Storm.ico").c_str(),
             Join(Join(f.in, "trip"), "Storm.jpg").c_str());
    EXPECT_EQ(TextsOfPart(&f.recorder, kStatusFilePart), std::vector<std::string>{expected});
    EXPECT_EQ(f.job.counts.failed, 1);
    EXPECT_EQ(FailureLinesOf(&f.recorder).size(), 1u);
}

TEST(ConvertImageToIcon, StatusTextHoldsTwoLongPathsInFull) {
    // Beyond the kMaxPath bytes of a path buffer, within the text's twice that.
    Fixture f;
    // At three fifths of kMaxPath each path fits by itself, while the two together take more than
    // six fifths. The picture need not exist, since the text is shown even when the conversion
    // fails.
    const std::string folder = LongRelativeFolder(kMaxPath * 3 / 5);
    f.job.processed = 41;
    ConvertImageToIcon(folder.c_str(), "missing.jpg", &f.job);
    char expected[2 * kMaxPath];
    snprintf(expected, sizeof expected, kConvertingFormat, 42, Join(Join(f.out, folder), "missing.ico").c_str(),
             Join(Join(f.in, folder), "missing.jpg").c_str());
    // Guards the test itself: a shorter text would fit a single path buffer and prove nothing.
    ASSERT_GT(strlen(expected), kMaxPath);
    EXPECT_EQ(TextsOfPart(&f.recorder, kStatusFilePart), std::vector<std::string>{expected});
}

TEST(StoreIcon, WritesOnlyWhatWasRendered_ElseCannotRenderAndTheOldIconStays) {
    const struct {
        const char* label;
        bool rendered;
        // An ICO header takes 6 bytes and each directory entry 16, so sixteen entries without
        // image data give 6 + 16 * 16 = 262. The untouched text is 15 characters long.
        size_t iconBytes;  // at the output path afterwards
        int32_t failed;
    } kCases[] = {
        {"rendered", true, 262, 0},              // a directory of sixteen empty slots
        {"a side not rendered", false, 15, 1},  // "an earlier icon", untouched
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        MakeFolders(f.out);
        IconPaths paths;
        ASSERT_TRUE(BuildIconPaths(&f.job, "", "a.jpg", &paths));
        WriteText(paths.outputPath, "an earlier icon");
        IconImageSet set;  // no image in it: what is written is only the directory

        StoreIcon(paths, c.rendered, 0, &set, &f.job);

        // The icon's name alone also shows that no temporary file stays behind, whether the icon
        // was stored or refused.
        EXPECT_EQ(ListNames(f.out), std::vector<std::string>{"a.ico"});
        EXPECT_EQ(ReadWholeFile(paths.outputPath).size(), c.iconBytes);
        EXPECT_EQ(f.job.counts.failed, c.failed);
        // A picture ends up either converted or failed, so the two counts add up to 1.
        EXPECT_EQ(f.job.counts.converted, 1 - c.failed);
        if (!c.rendered) {
            EXPECT_EQ(FailureLinesOf(&f.recorder),
                      std::vector<std::string>{std::string(paths.inputPath) + ": " + ReasonOf(FailureReason::kCannotRender).english});
        }
    }
}

// Gives a 64 x 48 JPEG with the given number of scans as a string, to fit the table's content
// column. Building it from iterators keeps the zero bytes, at which a C string would end.
std::string ScanBombText(int32_t scans) {
    const std::vector<uint8_t> jpeg = MakeRepeatedScans(64, 48, scans);
    return std::string(jpeg.begin(), jpeg.end());
}

// Runs each kind of bad input in both fitting modes over an icon that is already there. The old
// icon must keep its content, no other file may appear, and the picture counts as processed as
// well as failed.
TEST(ConvertImageToIcon, BadInputWritesNoIconAndKeepsTheOldOne) {
    const std::vector<uint8_t> photo = ReadWholeFile(SamplePath("Storm.jpg"));
    const struct {
        const char* label;
        std::string content;  // nothing written when null-labelled "missing"
        bool present;
        FailureReason reason;
    } kCases[] = {
        {"truncated", std::string(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(photo.size() / 2)), true,
         FailureReason::kCannotDecode},
        {"text", "this is not a picture\n", true, FailureReason::kCannotDecode},
        {"empty", "", true, FailureReason::kCannotDecode},
        {"one scan too many", ScanBombText(kMaxScans + 1), true, FailureReason::kTooManyScans},
        // Gone since the walk found it.
        {"missing", "", false, FailureReason::kNoSuchFile},
    };
    for (const int crop : {1, 0}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.label << (crop ? " crop" : " shrink"));
            Fixture f;
            f.job.settings.crop = static_cast<uint8_t>(crop);
            if (c.present) WriteText(Join(f.in, "bad.jpg"), c.content);
            MakeFolders(f.out);
            WriteText(Join(f.out, "bad.ico"), "an earlier icon");

            ConvertImageToIcon("", "bad.jpg", &f.job);

            EXPECT_EQ(f.job.processed, 1);
            EXPECT_EQ(f.job.counts.failed, 1);
            const std::vector<uint8_t> kept = ReadWholeFile(Join(f.out, "bad.ico"));
            EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier icon");
            EXPECT_EQ(ListNames(f.out), std::vector<std::string>{"bad.ico"});
            EXPECT_EQ(TextsOfPart(&f.recorder, kStatusFilePart).size(), 1u);
            // The decoder says why in its own words, which are each backend's.
            const std::string line = Join(f.in, "bad.jpg") + ": " + ReasonOf(c.reason).english;
            const std::vector<std::string> lines = FailureLinesOf(&f.recorder);
            ASSERT_EQ(lines.size(), 1u);
            if (c.reason == FailureReason::kCannotDecode) {
                // rfind with position 0 can match only at the start, so this is a starts-with
                // test. The next check wants more than the two characters of ": " after the line,
                // which means the decoder gave a reason.
                EXPECT_EQ(lines[0].rfind(line + ": ", 0), 0u) << lines[0];
                EXPECT_GT(lines[0].size(), line.size() + 2) << lines[0];
            } else {
                // The other reasons come without a detail, so the line has to match to its end.
                EXPECT_EQ(lines[0], line);
            }
        }
    }
}

TEST(ConvertImageToIcon, UnwritableIconIsRecordedAndLeavesNoTemporaryFile) {
    Fixture f;
    CopySample("Storm.jpg", Join(f.in, "Storm.jpg"));
    // The folder has something in it, so a later listing can show that it was neither replaced nor
    // emptied.
    MakeFolders(Join(Join(f.out, "Storm.ico"), "in the way"));  // a folder where the icon goes

    ConvertImageToIcon("", "Storm.jpg", &f.job);

    EXPECT_EQ(f.job.counts.failed, 1);
    EXPECT_EQ(ListNames(f.out), std::vector<std::string>{"Storm.ico"});
    EXPECT_EQ(ListNames(Join(f.out, "Storm.ico")), std::vector<std::string>{"in the way"});
    // With the system's words, which differ: "is a directory" on Linux,
    // "permission denied" on Windows.
    const std::vector<std::string> failures = FailureLinesOf(&f.recorder);
    ASSERT_EQ(failures.size(), 1u);
    const std::string cannotWrite =
        Join(f.out, "Storm.ico") + ": " + ReasonOf(FailureReason::kCannotWrite).english + ": ";
    // Only the start is compared, because the system's words differ; the size check below makes
    // sure that some follow.
    EXPECT_EQ(failures[0].rfind(cannotWrite, 0), 0u) << failures[0];
    EXPECT_GT(failures[0].size(), cannotWrite.size()) << failures[0];
}

// Named by the path that did not fit, the picture's or its icon's, in full.
TEST(ConvertImageToIcon, PathThatDoesNotFitIsPassedOverNamedWithWhoseItIs) {
    // A path buffer of kMaxPath bytes also holds the ending zero, so kMaxPath - 1 is the longest
    // path that fits. In the first row both paths are too long and the picture's is the one named;
    // in the second the picture's just fits and the icon's, one byte longer, does not.
    const struct {
        const char* label;
        size_t pathBytes;  // of the picture's path; the icon's, under out/, is one longer
        bool iconNamed;
    } kCases[] = {
        {"the picture's", kMaxPath, false},
        {"the icon's", kMaxPath - 1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        // Takes away everything in the picture's path except the folder. With a kMaxPath of 1000
        // and an input root of 20 bytes, the first row needs a folder of 1000 - 20 - 1 - 6 = 973
        // bytes.
        const std::string folder = LongRelativeFolder(c.pathBytes - f.in.size() - strlen("/") - strlen("/a.jpg"));
        RecordLines lines;
        // The callback captures nothing and reaches the list through context, so lines has to live
        // until the conversion returns.
        f.job.observer.recordFailure = [](void* context, const FailureRecord& record) {
            static_cast<RecordLines*>(context)->push_back(std::string(record.path) + "|" + FormatFailureLine(record));
        };
        f.job.observer.context = &lines;

        ConvertImageToIcon(folder.c_str(), "a.jpg", &f.job);

        EXPECT_EQ(f.job.processed, 1);
        EXPECT_EQ(f.job.counts.failed, 1);
        // The path is refused before any output folder is made, so not even the root of the output
        // exists.
        EXPECT_FALSE(FileExists(f.out));
        const std::string named = c.iconNamed ? Join(Join(f.out, folder), "a.ico") : Join(Join(f.in, folder), "a.jpg");
        // Confirms the arithmetic above: the path named is exactly one byte too long for its
        // buffer.
        ASSERT_EQ(named.size(), kMaxPath);
        // The report's path is the picture's, relative to the input root.
        EXPECT_EQ(lines, RecordLines{Join(folder, "a.jpg") + "|" + named + ": path too long: " + c.label + " path"});
    }
}

struct PathCase {
    const char* label;
    const char* outputRoot;
    const char* inputRoot;
    const char* relativeFolder;
    const char* fileName;
    const char* outputPath;  // '/' stands for the platform separator
    const char* inputPath;
};

// Only what follows the last dot is replaced, the picture keeps its own extension and case, an
// empty folder adds no separator, and a root that ends in one does not get a second.
TEST(BuildIconPaths, JoinsRootsFolderAndNameWithIcoExtension) {
    const PathCase kCases[] = {
        {"sub", "/icons", "/pics", "trip", "Photo.JPG", "/icons/trip/Photo.ico", "/pics/trip/Photo.JPG"},
        {"root", "/icons", "/pics", "", "Photo.JPG", "/icons/Photo.ico", "/pics/Photo.JPG"},
        {"last dot", "/icons", "/pics", "", "a.b.jpg", "/icons/a.b.ico", "/pics/a.b.jpg"},
        {"trailing", "/icons/", "/pics/", "a/b", "x.jpg", "/icons/a/b/x.ico", "/pics/a/b/x.jpg"},
    };
    for (const PathCase& c : kCases) {
        SCOPED_TRACE(c.label);
        ConversionJob job;
        snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", Native(c.outputRoot).c_str());
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", Native(c.inputRoot).c_str());
        IconPaths paths;
        ASSERT_TRUE(BuildIconPaths(&job, Native(c.relativeFolder).c_str(), c.fileName, &paths));
        EXPECT_EQ(std::string(paths.outputPath), Native(c.outputPath));
        EXPECT_EQ(std::string(paths.inputPath), Native(c.inputPath));
    }
}

// The folder is made anew for each picture and not remembered from the one before, so it comes
// back after being deleted in the middle of a job.
TEST(ConvertImageToIcon, CreatesTheOutputFolderForEveryFile) {
    Fixture f;
    MakeFolders(Join(f.in, "trip"));
    WriteText(Join(Join(f.in, "trip"), "one.jpg"), "not a picture");
    ConvertImageToIcon("trip", "one.jpg", &f.job);
    EXPECT_TRUE(FileExists(Join(f.out, "trip")));
    // This removes only an empty folder and throws otherwise, so it relies on the failed
    // conversion having left nothing inside.
    std::filesystem::remove(Join(f.out, "trip"));
    ConvertImageToIcon("trip", "one.jpg", &f.job);
    EXPECT_TRUE(FileExists(Join(f.out, "trip")));
}

}  // namespace
