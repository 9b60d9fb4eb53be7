// The window's counts and its tip over a run of a tree that holds a record of
// every kind: what the closing text's 失敗 counts is what the tip lists. A
// POSIX file system holds what Windows cannot: a.jpg beside a.JPG, and links.
#include "window/failure_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "batch/conversion_worker.h"
#include "convert/texts.h"
#include "tests/support/test_files.h"

namespace {

// What the window keeps of a run: the first part's last text and the tip's list.
struct WindowView {
    std::string fileText;
    FailureList list;
};

void KeepText(void* context, int part, const char* text) {
    if (part == kStatusFilePart) static_cast<WindowView*>(context)->fileText = text;
}

void KeepFailure(void* context, const FailureRecord& record) {
    AddFailure(&static_cast<WindowView*>(context)->list, record);
}

TEST(FailureList, TheTipListsEveryFailureTheClosingTextCountsAndNothingSkipped) {
    TempFolder temp;
    const std::string in = Join(temp.path, "in");
    const std::string out = Join(temp.path, "out");
    // A folder failure: too deep for its "*.jpg" pattern to fit.
    const std::string deepFolder = LongRelativeFolder(kMaxPath - 6 - in.size() - 1);
    const std::string deep = Join(in, deepFolder);
    MakeFolders(deep);
    WriteText(Join(deep, "a.jpg"), "x");
    // A same-icon pair: one converts, the other is never begun.
    CopySample("Storm.jpg", Join(in, "P.jpg"));
    CopySample("Garden.JPG", Join(in, "P.JPG"));
    WriteText(Join(in, "bad.jpg"), "not a picture");
    // A folder and a link to it: walked once, the other route skipped.
    MakeFolders(Join(in, "sub"));
    CopySample("Storm.jpg", Join(Join(in, "sub"), "q.jpg"));
    ASSERT_EQ(symlink("sub", Join(in, "link").c_str()), 0);

    ConversionJob job;
    job.settings.recurse = 1;
    job.settings.crop = 1;
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", in.c_str());
    snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", out.c_str());
    WindowView view;
    job.observer = RunObserver{KeepText, KeepFailure, nullptr, &view};

    ConversionThread(&job);

    // 変換 counts the pictures begun (P, bad.jpg, q.jpg), 失敗 every failure:
    // the folder, the picture never begun and the one that failed.
    EXPECT_EQ(job.counts.converted, 2);
    EXPECT_EQ(job.counts.skipped, 1);
    EXPECT_EQ(view.fileText, Format(kConvertedFormat, 3) + Format(kFailedFormat, 3));
    EXPECT_EQ(view.list.count, job.counts.failed);
    const std::string tip = FormatFailureTip(view.list);
    const std::string lines[] = {
        deepFolder + ": " + ReasonOf(FailureReason::kPathTooLong).japanese,
        std::string("bad.jpg: ") + ReasonOf(FailureReason::kCannotDecode).japanese,
        ReasonOf(FailureReason::kSameIcon).japanese,
    };
    for (const std::string& line : lines) EXPECT_NE(tip.find(line), std::string::npos) << line << " in\n" << tip;
    EXPECT_EQ(tip.find(ReasonOf(FailureReason::kSameFolder).japanese), std::string::npos) << tip;
    size_t tipLines = 1;
    for (size_t at = tip.find("\r\n"); at != std::string::npos; at = tip.find("\r\n", at + 2)) ++tipLines;
    EXPECT_EQ(tipLines, 3u) << tip;
}

}  // namespace
