/*
 * Runs WalkFolder over small trees made in a temporary folder and checks which pictures it hands
 * over, in what order, and which failures it records. Each walk gets a ConversionJob holding the
 * root and options, and RecordVisit as its visitor, which appends every call to a Recorded.
 * Failures travel separately, through the job to a StatusRecorder that has to be attached before
 * the walk starts. The last three tests need no tree: they put tables of names, attributes and
 * listing problems to the predicates directly.
 */
#include "batch/folder_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "batch/exclusion.h"
#include "convert/texts.h"
#include "tests/support/status_recorder.h"
#include "tests/support/test_files.h"

namespace {

// The files one folder handed over, in call order of the folders.
using Visit = std::pair<std::string, std::vector<std::string>>;

// The context pointer behind RecordVisit. The calls stay in walk order, since that order is part
// of what is checked.
struct Recorded {
    std::vector<std::pair<std::string, std::string>> calls;
    // Borrowed, and followed only once cancelAfter is reached, so a test that sets cancelAfter
    // must set this first.
    ConversionJob* job = nullptr;
    size_t cancelAfter = 0;  // 0: never
    std::vector<std::string> wrongSizes;  // files whose size was not handed over as their bytes
};

// Every file of the tree below holds its own name, so its size is its name's
// length, as the listing holds it or the visitor asks it.
void RecordVisit(void* context, const char* relativeFolder, const char* fileName, const ListedPicture& listed) {
    auto* recorded = static_cast<Recorded*>(context);
    recorded->calls.emplace_back(relativeFolder, fileName);
    const int64_t sizeBytes = ReadListedFileFacts(listed.listing, *listed.entry).sizeBytes;
    // For inner.jpg the size must be 9. A mismatch is only noted here and checked after the walk,
    // where the test can name the file.
    if (sizeBytes != static_cast<int64_t>(std::string(fileName).size())) recorded->wrongSizes.push_back(fileName);
    // The call has already been added, so the count is at least 1 here and a cancelAfter of 0
    // cannot match.
    if (recorded->calls.size() == recorded->cancelAfter) recorded->job->cancel.store(1);
}

// Groups consecutive calls by folder; names within a folder come in the file
// system's order, so they are compared sorted.
std::vector<Visit> Grouped(const std::vector<std::pair<std::string, std::string>>& calls) {
    std::vector<Visit> groups;
    for (const auto& [folder, name] : calls) {
        // Only the last group is compared, so a folder that the walk left and came back to would
        // show up as two groups and fail the comparison. Merging by folder name would hide that.
        if (groups.empty() || groups.back().first != folder) groups.push_back({folder, {}});
        groups.back().second.push_back(name);
    }
    for (Visit& group : groups) std::sort(group.second.begin(), group.second.end());
    return groups;
}

// a/b/x.jpg/ is a folder; skip.jpeg and the folder x.jpg itself are never handed over.
void MakeTree(const std::string& root) {
    // Making the deepest folder is enough, as a and a/b come with it.
    for (const char* folder : {"a/b/x.jpg"}) MakeFolders(Join(root, Native(folder)));
    for (const char* file : {"a/b/x.jpg/inner.jpg", "a/b/one.jpg", "a/two.JPG", "a/skip.jpeg", "three.Jpg", "z.jpg",
                             "notes.txt"}) {
        // The content is the bare name without its folder: a/two.JPG holds "two.JPG", 7 bytes,
        // which is what RecordVisit compares with.
        WriteText(Join(root, Native(file)), FileNameOf(Native(file).c_str()));
    }
}

// A folder's files come after those of all its subfolders, so the root's own come last. Excluding
// "b" also loses a/b/x.jpg/inner.jpg, because nothing below an excluded folder is walked.
TEST(WalkFolder, SubfoldersFirstDepthFirstThenTheFolderOwnJpegsWithTheirSizes) {
    const struct {
        const char* label;
        bool tree;        // the tree above, or an empty root
        bool rootExists;
        int recurse;
        std::vector<Visit> expected;
        // Reasons only; the root's path is put before each one below.
        std::vector<std::string> failures;
        ExcludePatterns exclude = {};
    } kCases[] = {
        {"tree", true, true, 1,
         {{Native("a/b/x.jpg"), {"inner.jpg"}}, {Native("a/b"), {"one.jpg"}}, {"a", {"two.JPG"}},
          {"", {"three.Jpg", "z.jpg"}}},
         {}},
        {"recurse off", true, true, 0, {{"", {"three.Jpg", "z.jpg"}}}, {}},
        {"empty root", false, true, 1, {}, {}},
        // Not an empty folder: the run must not read as a clean one.
        {"missing root", false, false, 1, {}, {ReasonOf(FailureReason::kCannotOpenFolder).english}},
        // A folder and a file by their names; below, folders only by their path.
        {"excluded by name", true, true, 1, {{"a", {"two.JPG"}}, {"", {"three.Jpg"}}}, {}, {"b", "z.jpg"}},
        {"excluded folders by their path", true, true, 1,
         {{Native("a/b"), {"one.jpg"}}, {"a", {"two.JPG"}}, {"", {"three.Jpg", "z.jpg"}}}, {}, {"a/b/*.jpg/"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        const std::string root = Join(temp.path, "in");
        if (c.rootExists) MakeFolders(root);
        if (c.tree) MakeTree(root);
        ConversionJob job;
        job.settings.recurse = c.recurse;
        // The job keeps a pointer to the patterns, so they must outlive the walk; the case table
        // does.
        job.settings.exclude = &c.exclude;
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", root.c_str());
        StatusRecorder recorder;
        RecordStatusInto(&job, &recorder);
        Recorded recorded;
        recorded.job = &job;

        WalkFolder("", &job, RecordVisit, &recorded);

        EXPECT_EQ(Grouped(recorded.calls), c.expected);
        // The message is evaluated only when the expectation fails, so front() is not reached on
        // an empty vector.
        EXPECT_TRUE(recorded.wrongSizes.empty()) << recorded.wrongSizes.front();
        std::vector<std::string> failures;
        for (const std::string& reason : c.failures) failures.push_back(root + ": " + reason);
        EXPECT_EQ(FailureLinesOf(&recorder), failures);
        // The counter is checked apart from the recorded lines, so that neither can change without
        // the other.
        EXPECT_EQ(job.counts.failed, static_cast<int32_t>(c.failures.size()));
    }
}

// The tree holds five pictures and the first handed over is inner.jpg, in the deepest folder. The
// stop must therefore hold through every folder on the way back up, or one.jpg would follow.
TEST(WalkFolder, StopIsSeenBeforeTheNextEntry) {
    TempFolder temp;
    MakeTree(temp.path);
    ConversionJob job;
    job.settings.recurse = 1;
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", temp.path.c_str());
    Recorded recorded;
    recorded.job = &job;
    recorded.cancelAfter = 1;

    WalkFolder("", &job, RecordVisit, &recorded);

    EXPECT_EQ(recorded.calls.size(), 1u);
}

TEST(WalkFolder, FolderThatDoesNotFitIsRecordedByItsWholePath) {
    TempFolder temp;
    ConversionJob job;
    job.settings.recurse = 1;
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", temp.path.c_str());
    StatusRecorder recorder;
    RecordStatusInto(&job, &recorder);
    // Root, separator and this name together take kMaxPath + 1 characters, one more than kMaxPath
    // even before the terminating null. The folder is never made, as its length alone must cause
    // the failure.
    const std::string longFolder(kMaxPath - temp.path.size(), 'x');
    Recorded recorded;
    recorded.job = &job;

    WalkFolder(longFolder.c_str(), &job, RecordVisit, &recorded);

    EXPECT_TRUE(recorded.calls.empty());
    EXPECT_EQ(job.counts.failed, 1);
    // The path is expected in full, although it is longer than kMaxPath: a shortened one would not
    // tell the user which folder was left out.
    EXPECT_EQ(FailureLinesOf(&recorder),
              std::vector<std::string>{Join(temp.path, longFolder) + ": " + ReasonOf(FailureReason::kPathTooLong).english});
}

// The dot is part of the match, so ".jpg" passes with nothing before it while "jpg" does not.
TEST(HasJpegExtension, TakesJpgInAnyCaseOnly) {
    const std::pair<const char*, bool> kCases[] = {
        {"a.jpg", true}, {"a.JPG", true}, {"a.Jpg", true}, {".jpg", true},  {"a.jpeg", false},
        {"a.jpg.txt", false}, {"jpg", false}, {"a.pjg", false}, {"", false},
    };
    for (const auto& [name, expected] : kCases) EXPECT_EQ(HasJpegExtension(name), expected) << name;
}

// Both conditions must hold: the name's own ending is .jpg, and the entry is not a folder.
TEST(IsPictureEntry, TakesFilesNamedJpgOnlyWhateverTheListingMatched) {
    const struct {
        const char* name;
        uint32_t attributes;
        bool taken;
    } kCases[] = {
        {"a.jpg", 0, true},
        {"a.JPG", 0, true},
        {"x.jpg", kAttributeFolder, false},
        {"x.jpeg", 0, false},  // matched through its short alias X~1.JPG
        {"notes.txt", 0, false},
    };
    for (const auto& c : kCases) {
        FolderEntry entry;
        entry.attributes = c.attributes;
        snprintf(entry.name, sizeof entry.name, "%s", c.name);
        EXPECT_EQ(IsPictureEntry(entry), c.taken) << c.name;
    }
}

// Access denied is necessary but not enough: the entry must also be a link, or be hidden and
// system together. Either of those two attributes alone leaves the refusal an ordinary failure,
// and so does any other listing problem, whatever the attributes.
TEST(IsKeptFromListingBySystem, OnlyAccessDeniedToAHiddenSystemFolderOrAReparsePoint) {
    constexpr uint32_t kHiddenSystem = kAttributeFolder | kAttributeHidden | kAttributeSystem;
    const struct {
        const char* label;
        uint32_t attributes;
        ListingProblem problem;
        bool kept;
    } kCases[] = {
        {"System Volume Information", kHiddenSystem, ListingProblem::kAccessDenied, true},
        {"My Music, a junction in Documents", kHiddenSystem | kAttributeLink, ListingProblem::kAccessDenied,
         true},
        {"a link to a folder the user may not list", kAttributeFolder | kAttributeLink,
         ListingProblem::kAccessDenied, true},
        {"a hidden folder the user may not list", kAttributeFolder | kAttributeHidden, ListingProblem::kAccessDenied,
         false},
        {"a system folder the user may not list", kAttributeFolder | kAttributeSystem, ListingProblem::kAccessDenied,
         false},
        {"a plain folder the user may not list", kAttributeFolder, ListingProblem::kAccessDenied, false},
        {"hidden and system, on a broken volume", kHiddenSystem, ListingProblem::kUnreadable, false},
        {"a junction whose target is gone", kAttributeFolder | kAttributeLink, ListingProblem::kUnreadable,
         false},
        {"hidden and system, listed", kHiddenSystem, ListingProblem::kNone, false},
        {"the walk's starting folder, refused", 0, ListingProblem::kAccessDenied, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(IsKeptFromListingBySystem(c.attributes, c.problem), c.kept) << c.label;
    }
}

}  // namespace
