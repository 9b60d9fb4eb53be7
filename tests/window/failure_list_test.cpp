/*
 * Checks how a run's failures are gathered into a list and turned into the text of a tip. Records
 * are built by hand, passed through AddFailure, and the result is read back as the list's count
 * and as the string from FormatFailureTip. Expected texts come from the same reason table and
 * format the program uses, so rewording a message does not break these tests. Each test starts
 * from a list of its own, so the order of the tests does not matter.
 */
#include "window/failure_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_files.h"
#include "window/texts.h"

namespace {

FailureRecord Record(FailureReason reason, const char* path, const char* shownPath) {
    FailureRecord record;
    record.reason = reason;
    record.path = path;
    record.shownPath = shownPath;
    return record;
}

std::string Reason(FailureReason reason) { return ReasonOf(reason).japanese; }

std::string More(int count) {
    char text[kMaxPath];
    snprintf(text, sizeof text, kMoreFailuresFormat, count);
    return text;
}

// The path picks the form: a filled one is shown as it is, an empty one gives way to shownPath,
// and with both empty the line is the reason without the colon.
TEST(FormatListedFailure, RelativePathThenTheJapaneseReasonTheRootWholeTheRunsReasonAlone) {
    const std::string root = Native("in/tree");
    const std::string bad = Native("sub/bad.jpg");
    const struct {
        const char* label;
        FailureRecord record;
        std::string line;
    } kCases[] = {
        {"a file below the root", Record(FailureReason::kCannotDecode, bad.c_str(), "whole/in/tree/sub/bad.jpg"),
         bad + ": " + Reason(FailureReason::kCannotDecode)},
        {"the root itself", Record(FailureReason::kCannotOpenFolder, "", root.c_str()),
         root + ": " + Reason(FailureReason::kCannotOpenFolder)},
        {"the whole run", Record(FailureReason::kImagingUnavailable, "", ""), Reason(FailureReason::kImagingUnavailable)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FormatListedFailure(ListedFailureOf(c.record)), c.line);
    }
}

// Twenty failures fill twenty lines with no closing remark; with 1000 the tip has 20 paths plus
// one line for the other 980.
TEST(FailureList, KeepsTheFirstTwentyCountsEveryOneAndTheTipSaysHowManyMore) {
    const struct {
        int failures;
        int lines;        // of the tip, its last line included
        std::string last;  // the tip's last line
    } kCases[] = {
        {0, 0, ""},
        {1, 1, "p0.jpg: " + Reason(FailureReason::kCannotWrite)},
        {20, 20, "p19.jpg: " + Reason(FailureReason::kCannotWrite)},
        {21, 21, More(1)},
        {1000, 21, More(980)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.failures);
        FailureList list;
        // Numbered names tell the records apart, so p19.jpg at the end shows that the twentieth
        // was kept.
        for (int i = 0; i < c.failures; ++i) {
            const std::string name = "p" + std::to_string(i) + ".jpg";
            AddFailure(&list, Record(FailureReason::kCannotWrite, name.c_str(), "out/p.ico"));
        }
        EXPECT_EQ(list.count, c.failures);
        const std::string tip = FormatFailureTip(list);
        if (c.failures == 0) {
            EXPECT_EQ(tip, "");
            continue;
        }
        // The separator stands between lines, so there is one line more than separators; an empty
        // tip has to leave the loop before this.
        int lines = 1;
        for (size_t at = tip.find("\r\n"); at != std::string::npos; at = tip.find("\r\n", at + 2)) ++lines;
        EXPECT_EQ(lines, c.lines);
        // Searching backwards from position 0 can match only at the very start.
        EXPECT_EQ(tip.rfind("p0.jpg: ", 0), 0u);
        EXPECT_EQ(tip.substr(tip.size() - c.last.size()), c.last);
    }
}

TEST(FailureList, TakesWhatTheRunCountsAsFailedAndNoRecordOfSomethingSkipped) {
    FailureList list;
    for (const ReasonEntry& entry : kReasons) {
        SCOPED_TRACE(entry.english);
        // The list is shared by all reasons, so each step is measured against the count just
        // before it.
        const int32_t before = list.count;
        const bool failed = entry.kind == FailureKind::kFailed;
        EXPECT_EQ(AddFailure(&list, Record(entry.reason, "a", "in/a")), failed);
        EXPECT_EQ(list.count, before + (failed ? 1 : 0));
    }
    EXPECT_EQ(FormatFailureTip(list).find(ReasonOf(FailureReason::kSameFolder).japanese), std::string::npos);
    // A list given only a skipped record must look untouched.
    FailureList skippedOnly;
    AddFailure(&skippedOnly, Record(FailureReason::kSameFolder, "link", "in/link"));
    EXPECT_EQ(skippedOnly.count, 0);
    EXPECT_EQ(FormatFailureTip(skippedOnly), "");
}

TEST(FailureList, ClearedForANewRun) {
    FailureList list;
    AddFailure(&list, Record(FailureReason::kCannotDecode, "a.jpg", "in/a.jpg"));
    ClearFailures(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(FormatFailureTip(list), "");
}

}  // namespace
