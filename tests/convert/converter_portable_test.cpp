// The converter on pictures whose EXIF tag says they are turned: upright by
// default in both fitting modes, as stored with keepOrientation; in a
// process with no file descriptor left; and with a link where an output
// folder should be. The JPEG files are made with libjpeg,
// so these run against the portable backend.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "convert/converter.h"
#include "tests/support/ico_reader.h"
#include "tests/support/forked_child_portable.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/status_recorder.h"
#include "tests/support/test_files.h"

namespace {

constexpr Bgra kRed = {0, 0, 255, 255};
constexpr Bgra kBlue = {255, 0, 0, 255};

// Stored 96 x 64, wide: red above, blue below. Tagged 6 (to be turned a
// quarter clockwise), it stands 64 x 96, tall, blue on the left.
JpegRecipe TurnedPicture() {
    JpegRecipe recipe;
    recipe.width = 96;
    recipe.height = 64;
    recipe.orientation = 6;
    recipe.colourAt = [](int32_t, int32_t y) { return y < 32 ? kRed : kBlue; };
    return recipe;
}

TEST(ConvertImageToIcon, ExifOrientation_UprightInBothModesUnlessKept) {
    // Points of the 256 image: two inside the picture in every case, one
    // left of the middle and one above it, where the margins may be.
    constexpr int kPoints[][2] = {{60, 60}, {196, 196}, {20, 100}, {100, 20}};
    constexpr Bgra kClear = {0, 0, 0, 0};
    struct Case {
        const char* label;
        uint8_t crop;
        uint8_t keepOrientation;
        Bgra expected[4];  // at kPoints
    };
    const Case kCases[] = {
        // Upright and tall, blue on the left: Shrink leaves margins left and right.
        {"shrink, upright", 0, 0, {kBlue, kRed, kClear, kBlue}},
        {"crop, upright", 1, 0, {kBlue, kRed, kBlue, kBlue}},
        // As stored and wide, red above: margins above and below.
        {"shrink, kept", 0, 1, {kRed, kBlue, kRed, kClear}},
        {"crop, kept", 1, 1, {kRed, kBlue, kRed, kRed}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        ConversionJob job;
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", folder.path.c_str());
        snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", folder.path.c_str());
        job.settings.crop = c.crop;
        job.settings.keepOrientation = c.keepOrientation;
        WriteBytes(Join(folder.path, "turned.jpg"), MakeJpeg(TurnedPicture()));

        ConvertImageToIcon("", "turned.jpg", &job);

        IcoFile ico;
        ASSERT_TRUE(ParseIco(ReadWholeFile(Join(folder.path, "turned.ico")), &ico));
        for (size_t i = 0; i < std::size(kPoints); ++i) {
            const uint8_t* p = PixelAt(ico.images[0], kPoints[i][0], kPoints[i][1]);
            EXPECT_LE(ChannelDistance({p[0], p[1], p[2], p[3]}, c.expected[i]), 12) << i;
        }
    }
}

TEST(ConvertImageToIcon, NoFileDescriptorLeft_IsTooManyOpenFiles) {
    TempFolder folder;
    WriteBytes(Join(folder.path, "photo.jpg"), MakeJpeg({}));
    const ChildOutcome child = RunInChild([&folder] {
        // A low limit, every descriptor below it taken.
        const rlimit limit = {64, 64};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit set");
        while (open("/dev/null", O_RDONLY) >= 0) {
        }
        ConversionJob job;
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", folder.path.c_str());
        snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", folder.path.c_str());
        StatusRecorder recorder;
        RecordStatusInto(&job, &recorder);
        ConvertImageToIcon("", "photo.jpg", &job);
        std::string failures;
        for (const std::string& failure : FailureLinesOf(&recorder)) failures += failure + "\n";
        return failures;
    });
    EXPECT_TRUE(child.exitedCleanly);
    const std::string& failures = child.text;
    EXPECT_EQ(failures,
              Join(folder.path, "photo.jpg") + ": " + ReasonOf(FailureReason::kTooManyOpenFiles).english + "\n");
    EXPECT_FALSE(FileExists(Join(folder.path, "photo.ico")));
}

TEST(ConvertImageToIcon, ALinkWhereAnOutputFolderShouldBe_CannotWriteAndNothingElsewhereChanges) {
    TempFolder temp;
    const std::string in = Join(temp.path, "in");
    const std::string out = Join(temp.path, "out");
    const std::string elsewhere = Join(temp.path, "elsewhere");
    MakeFolders(Join(in, "a"));
    MakeFolders(out);
    MakeFolders(elsewhere);
    WriteBytes(Join(Join(in, "a"), "photo.jpg"), MakeJpeg({}));
    WriteText(Join(elsewhere, "photo.ico"), "a stranger's file");
    ASSERT_EQ(symlink(elsewhere.c_str(), Join(out, "a").c_str()), 0);
    ConversionJob job;
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", in.c_str());
    snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", out.c_str());
    StatusRecorder recorder;
    RecordStatusInto(&job, &recorder);

    ConvertImageToIcon("a", "photo.jpg", &job);

    EXPECT_EQ(job.counts.failed, 1);
    EXPECT_EQ(FailureLinesOf(&recorder),
              std::vector<std::string>{Join(Join(out, "a"), "photo.ico") + ": " +
                                       ReasonOf(FailureReason::kCannotWrite).english + ": output folder is a link"});
    const std::vector<uint8_t> stranger = ReadWholeFile(Join(elsewhere, "photo.ico"));
    EXPECT_EQ(std::string(stranger.begin(), stranger.end()), "a stranger's file");
    EXPECT_EQ(ListNames(elsewhere), std::vector<std::string>{"photo.ico"});
}

}  // namespace
