/*
 * Checks the wording of failures and the way from a failing file to the observer that hears of it.
 * The first tests read the table of reasons, the mapping from decode failures and the line built
 * from a record, without converting anything. The last one runs a folder with one file that cannot
 * be decoded and one whose icon cannot be written, and collects the records through the job's
 * callback.
 */
#include "convert/failures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "batch/folder_walker.h"
#include "convert/converter.h"
#include "platform/text.h"
#include "tests/support/test_files.h"

namespace {

// Where char is signed, a byte such as 0x95 is negative and would compare as less than 0x80, so
// the cast comes first.
bool HasNonAscii(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The English texts are the command line's, the Japanese ones the window's:
// in the window build they are code page 932 and go into the status bar's
// 260-byte texts whole.
TEST(FailureReasons, EveryReasonHasItsOwnEnglishAndJapaneseTextsAndAJoinForItsDetail) {
    std::set<std::string> english;
    std::set<std::string> japanese;
    for (const ReasonEntry& entry : kReasons) {
        SCOPED_TRACE(entry.english);
        // The second member of insert's result is false for a text already in the set, so two
        // reasons with the same wording fail here.
        EXPECT_TRUE(english.insert(entry.english).second);
        EXPECT_TRUE(japanese.insert(entry.japanese).second);
        EXPECT_NE(std::string(entry.english), "");
        EXPECT_FALSE(HasNonAscii(entry.english));
        EXPECT_TRUE(HasNonAscii(entry.japanese));
        const size_t bytes = strlen(entry.japanese);
        // Strictly less, so that the terminating zero still fits in a buffer of kMaxPath bytes.
        EXPECT_LT(bytes, kMaxPath);
        EXPECT_EQ(WholeCharacterBytes(entry.japanese, bytes), bytes) << "not whole characters of this build's code page";
        // The join stands between reason and detail: a colon gives "cannot write: permission
        // denied", while a bare space lets the detail finish the phrase, as in "same icon as
        // in/a.jpg".
        EXPECT_TRUE(std::string(entry.detailJoin) == ": " || std::string(entry.detailJoin) == " ");
    }
}

// An abandoned decode is no failure of its file: the converter counts it
// apart and never asks for its reason.
TEST(ReasonOfDecode, EachDecodeFailureHasTheReasonOfItsRow_AnyOtherCannotDecode) {
    struct Case {
        DecodeFailure failure;
        FailureReason reason;
    };
    const Case kCases[] = {
        {DecodeFailure::kUnreadable, FailureReason::kCannotDecode},
        {DecodeFailure::kTooLarge, FailureReason::kTooLarge},
        {DecodeFailure::kTooManyScans, FailureReason::kTooManyScans},
        {DecodeFailure::kNoSuchFile, FailureReason::kNoSuchFile},
        {DecodeFailure::kNotRegularFile, FailureReason::kNotRegularFile},
        {DecodeFailure::kTooManyOpenFiles, FailureReason::kTooManyOpenFiles},
        {DecodeFailure::kNone, FailureReason::kCannotDecode},
        {DecodeFailure::kAbandoned, FailureReason::kCannotDecode},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        EXPECT_EQ(ReasonOfDecode(c.failure), c.reason);
    }
}

// The line starts with the record's third field, the shown path, not with the second: a failed
// write for a.jpg is reported as out/a.ico. With no shown path the reason stands alone, without a
// leading colon. Path and detail are both quoted, since a newline in a name would otherwise split
// the line.
TEST(FormatFailureLine, PathThenReasonThenDetail) {
    const struct {
        const char* label;
        FailureRecord record;
        std::string line;
    } kCases[] = {
        {"reason alone", {FailureReason::kCannotDecode, "a.jpg", "in/a.jpg", ""}, "in/a.jpg: cannot decode"},
        {"the system's words", {FailureReason::kCannotWrite, "a.jpg", "out/a.ico", "permission denied"},
         "out/a.ico: cannot write: permission denied"},
        {"the other picture", {FailureReason::kSameIcon, "a.JPG", "in/a.JPG", "in/a.jpg"},
         "in/a.JPG: same icon as in/a.jpg"},
        {"the whole run", {FailureReason::kImagingUnavailable, "", "", ""}, "imaging not available"},
        {"names quoted", {FailureReason::kSameFolder, "l\nx", "in/l\nx", "in/r\n"},
         QuotedForLine("in/l\nx") + ": same folder as " + QuotedForLine("in/r\n")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FormatFailureLine(c.record), c.line);
    }
}

// Entry i of each list comes from the same record, so one index finds a whole failure.
struct Collected {
    std::vector<FailureReason> reasons;
    std::vector<std::string> paths;
    std::vector<std::string> shown;
};

void CollectRecord(void* context, const FailureRecord& record) {
    auto* collected = static_cast<Collected*>(context);
    collected->reasons.push_back(record.reason);
    collected->paths.push_back(record.path);
    collected->shown.push_back(record.shownPath);
}

TEST(RecordFailure, ARunRecordsEachFailureRelativeToTheInputRootAndCountsIt) {
    TempFolder in, out;
    MakeFolders(Join(in.path, "sub"));
    WriteText(Join(Join(in.path, "sub"), "bad.jpg"), "not a picture");
    CopySample("Storm.jpg", Join(Join(in.path, "sub"), "Storm.jpg"));
    MakeFolders(Join(Join(Join(out.path, "sub"), "Storm.ico"), "in the way"));  // a folder where the icon goes
    ConversionJob job;
    job.settings.recurse = 1;
    CopyText(job.settings.inputRoot, sizeof job.settings.inputRoot, in.path.c_str());
    CopyText(job.settings.outputRoot, sizeof job.settings.outputRoot, out.path.c_str());
    Collected collected;
    job.observer = RunObserver{nullptr, CollectRecord, nullptr, &collected};

    ConvertFolder("", &job);

    EXPECT_EQ(job.counts.failed, 2);
    EXPECT_EQ(job.counts.skipped, 0);
    ASSERT_EQ(collected.reasons.size(), 2u);
    // The listing's order is the file system's.
    const size_t bad = collected.reasons[0] == FailureReason::kCannotDecode ? 0 : 1;
    EXPECT_EQ(collected.reasons[bad], FailureReason::kCannotDecode);
    EXPECT_EQ(collected.paths[bad], Native("sub/bad.jpg"));
    EXPECT_EQ(collected.shown[bad], Join(Join(in.path, "sub"), "bad.jpg"));
    EXPECT_EQ(collected.reasons[1 - bad], FailureReason::kCannotWrite);
    // A failed write keeps the picture's relative path as its path, while the shown path names the
    // icon that could not be written.
    EXPECT_EQ(collected.paths[1 - bad], Native("sub/Storm.jpg"));
    EXPECT_EQ(collected.shown[1 - bad], Join(Join(out.path, "sub"), "Storm.ico"));
}

}  // namespace
