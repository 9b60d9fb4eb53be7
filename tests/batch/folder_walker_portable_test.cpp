// The walk over what only a POSIX file system holds: folders an ordinary
// user cannot list, symbolic links back up the tree, a.jpg beside a.JPG,
// names with control bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batch/exclusion.h"
#include "batch/folder_walker.h"
#include "convert/texts.h"
#include "tests/support/forked_child_portable.h"
#include "tests/support/status_recorder.h"
#include "tests/support/test_files.h"

namespace {

void CollectNames(void* context, const char* relativeFolder, const char* fileName, const ListedPicture&) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(relativeFolder) + "|" + fileName);
}

struct WalkResult {
    std::vector<std::string> visits;    // "relative folder|name", sorted
    std::vector<std::string> failures;  // "path: reason", sorted
    std::vector<std::string> skips;     // "path: reason", sorted
};

// The records of a walk, each as its line behind "fail " or "skip ", by the
// kind of its reason.
struct RecordLines {
    std::string lines;
    int32_t failed = 0;
    int32_t skipped = 0;
};

void CollectRecord(void* context, const FailureRecord& record) {
    auto* collected = static_cast<RecordLines*>(context);
    const bool skip = ReasonOf(record.reason).kind == FailureKind::kSkipped;
    collected->lines += (skip ? "skip " : "fail ") + FormatFailureLine(record) + "\n";
    ++(skip ? collected->skipped : collected->failed);
}

// The walk's findings, one "visit ...", "fail ..." or "skip ..." line each.
std::string WalkFindings(const std::string& root, const ExcludePatterns& exclude) {
    ConversionJob job;
    job.settings.exclude = &exclude;
    job.settings.recurse = 1;
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", root.c_str());
    RecordLines records;
    job.observer = RunObserver{nullptr, CollectRecord, nullptr, &records};
    std::vector<std::string> visits;
    WalkFolder("", &job, CollectNames, &visits);
    std::string findings;
    for (const std::string& visit : visits) findings += "visit " + visit + "\n";
    findings += records.lines;
    if (job.counts.failed != records.failed || job.counts.skipped != records.skipped) findings += "miscounted\n";
    return findings;
}

// Walks root as an ordinary user would meet it: in a child process which,
// when the tests run as root (who may list any folder), becomes nobody.
WalkResult WalkAsOrdinaryUser(const std::string& root, const ExcludePatterns& exclude = {}) {
    const ChildOutcome child = RunInChild([&root, &exclude] {
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            return std::string("cannot become nobody\n");
        }
        return WalkFindings(root, exclude);
    });
    EXPECT_TRUE(child.exitedCleanly) << "the walking child failed";
    const std::string& findings = child.text;
    WalkResult result;
    for (size_t at = 0, end; (end = findings.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = findings.substr(at, end - at);
        if (line.rfind("visit ", 0) == 0) result.visits.push_back(line.substr(6));
        else if (line.rfind("skip ", 0) == 0) result.skips.push_back(line.substr(5));
        else result.failures.push_back(line.rfind("fail ", 0) == 0 ? line.substr(5) : line);
    }
    std::sort(result.visits.begin(), result.visits.end());
    std::sort(result.failures.begin(), result.failures.end());
    std::sort(result.skips.begin(), result.skips.end());
    return result;
}

// Folders whose modes a case took away, given back so that the tree can go.
struct ModeGuard {
    std::vector<std::string> folders;
    ~ModeGuard() {
        for (const std::string& folder : folders) chmod(folder.c_str(), 0755);
    }
};

void Lock(ModeGuard* guard, const std::string& folder, mode_t mode) {
    ASSERT_EQ(chmod(folder.c_str(), mode), 0);
    guard->folders.push_back(folder);
}

TEST(WalkFolder, HostileFolders_AreWalkedAroundAndReported) {
    struct Case {
        const char* label;
        // Builds the case below root (made, with a/one.jpg and z.jpg in it)
        // and elsewhere (made, with far.jpg).
        std::function<void(const std::string& root, const std::string& elsewhere, ModeGuard* guard)> make;
        std::vector<std::string> visits;
        std::vector<std::string> failures;  // '@' stands for root
        ExcludePatterns exclude = {};
    };
    const Case kCases[] = {
        {"subfolder that cannot be opened",
         [](const std::string& root, const std::string&, ModeGuard* guard) {
             MakeFolders(Join(root, "locked"));
             WriteText(Join(Join(root, "locked"), "hidden.jpg"), "x");
             Lock(guard, Join(root, "locked"), 0);
         },
         {"a|one.jpg", "|z.jpg"},
         {"@/locked: cannot open folder"}},
        // Refused and a link, as Windows's junctions in Documents, but the
        // user's own here: a failure like any folder that cannot be opened.
        {"link to a folder that cannot be opened",
         [](const std::string& root, const std::string& elsewhere, ModeGuard* guard) {
             const std::string locked = Join(elsewhere, "locked");
             MakeFolders(locked);
             WriteText(Join(locked, "hidden.jpg"), "x");
             Lock(guard, locked, 0);
             ASSERT_EQ(symlink(locked.c_str(), Join(root, "kept").c_str()), 0);
         },
         {"a|one.jpg", "|z.jpg"},
         {"@/kept: cannot open folder"}},
        {"root that can be entered but not listed",
         [](const std::string& root, const std::string&, ModeGuard* guard) { Lock(guard, root, 0111); },
         {},
         {"@: cannot open folder"}},
        {"links back up the tree and out of it",
         [](const std::string& root, const std::string& elsewhere, ModeGuard*) {
             ASSERT_EQ(symlink("..", Join(Join(root, "a"), "up").c_str()), 0);
             ASSERT_EQ(symlink(".", Join(Join(root, "a"), "self").c_str()), 0);
             ASSERT_EQ(symlink(elsewhere.c_str(), Join(root, "linked").c_str()), 0);
         },
         {"a|one.jpg", "linked|far.jpg", "|z.jpg"},
         {"@/a/self: link loop", "@/a/up: link loop"}},
        // Were they walked, the locked folder and the loop would be reported.
        {"excluded folders are not walked",
         [](const std::string& root, const std::string&, ModeGuard* guard) {
             MakeFolders(Join(Join(root, "a"), "@eaDir"));
             WriteText(Join(Join(Join(root, "a"), "@eaDir"), "one.jpg"), "x");
             Lock(guard, Join(Join(root, "a"), "@eaDir"), 0);
             ASSERT_EQ(symlink("..", Join(Join(root, "a"), ".snapshot").c_str()), 0);
             WriteText(Join(Join(root, "a"), "._one.jpg"), "x");
         },
         {"a|one.jpg", "|z.jpg"},
         {},
         {"@eaDir", ".*", "._*"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        const std::string root = Join(temp.path, "in");
        const std::string elsewhere = Join(temp.path, "elsewhere");
        MakeFolders(Join(root, "a"));
        MakeFolders(elsewhere);
        for (const std::string& file : {Join(Join(root, "a"), "one.jpg"), Join(root, "z.jpg"), Join(elsewhere, "far.jpg")}) {
            WriteText(file, "x");
        }
        ModeGuard guard;
        c.make(root, elsewhere, &guard);

        const WalkResult result = WalkAsOrdinaryUser(root, c.exclude);

        std::vector<std::string> visits = c.visits;
        std::sort(visits.begin(), visits.end());
        EXPECT_EQ(result.visits, visits);
        std::vector<std::string> failures;
        for (std::string failure : c.failures) failures.push_back(failure.replace(failure.find('@'), 1, root));
        EXPECT_EQ(result.failures, failures);
        EXPECT_EQ(result.skips, std::vector<std::string>{});
    }
}

// The relative folder of a visit ("top/a|f.jpg" is in "top/a").
std::string FolderOf(const std::string& visit) { return visit.substr(0, visit.find('|')); }

TEST(WalkFolder, DiamondOfLinks_EachFolderWalkedOnceOtherRoutesSkipped) {
    // Folders 1 to 5 outside the tree, each with a picture and two links, a
    // and b, to the next; the tree holds a link to the first. Walked by every
    // route, the fifth folder alone would be walked 16 times.
    constexpr int kDepth = 5;
    TempFolder temp;
    const std::string root = Join(temp.path, "in");
    MakeFolders(root);
    for (int level = 1; level <= kDepth; ++level) {
        const std::string folder = Join(temp.path, std::to_string(level));
        MakeFolders(folder);
        WriteText(Join(folder, "f.jpg"), "x");
        if (level == kDepth) continue;
        for (const char* link : {"a", "b"}) {
            ASSERT_EQ(symlink(Join("..", std::to_string(level + 1)).c_str(), Join(folder, link).c_str()), 0);
        }
    }
    ASSERT_EQ(symlink(Join(temp.path, "1").c_str(), Join(root, "top").c_str()), 0);

    const WalkResult result = WalkAsOrdinaryUser(root);

    // One picture from each folder, by whichever link the listing gave first.
    ASSERT_EQ(result.visits.size(), static_cast<size_t>(kDepth));
    std::vector<std::string> visited;
    for (const std::string& visit : result.visits) visited.push_back(FolderOf(visit));
    std::vector<int> visitsByLevel(kDepth, 0);
    for (const std::string& folder : visited) {
        const size_t level = static_cast<size_t>(std::count(folder.begin(), folder.end(), '/'));
        if (level < visitsByLevel.size()) ++visitsByLevel[level];
    }
    EXPECT_EQ(visitsByLevel, std::vector<int>(kDepth, 1));
    // The other link of each folder is skipped, naming the folder walked.
    EXPECT_EQ(result.failures, std::vector<std::string>{});
    ASSERT_EQ(result.skips.size(), static_cast<size_t>(kDepth - 1));
    for (const std::string& skip : result.skips) {
        SCOPED_TRACE(skip);
        const std::string separator = std::string(": ") + ReasonOf(FailureReason::kSameFolder).english + " ";
        const size_t at = skip.find(separator);
        ASSERT_NE(at, std::string::npos);
        const std::string skipped = skip.substr(0, at);
        const std::string first = skip.substr(at + separator.size());
        EXPECT_NE(std::find(visited.begin(), visited.end(), first), visited.end());
        EXPECT_EQ(skipped.rfind(root + "/", 0), 0u);
        const std::string skippedRelative = skipped.substr(root.size() + 1);
        EXPECT_EQ(std::find(visited.begin(), visited.end(), skippedRelative), visited.end());
        // A sibling of the first: the same folder above it, the other link.
        EXPECT_EQ(skippedRelative.substr(0, skippedRelative.size() - 1), first.substr(0, first.size() - 1));
    }
}

TEST(ConvertFolder, SameIconNames_TheFirstIsConvertedTheOtherReported) {
    // The window's walk, not only the command line's plan: otherwise both
    // convert and the second overwrites the first.
    TempFolder temp;
    const std::string in = Join(temp.path, "in");
    const std::string out = Join(temp.path, "out");
    MakeFolders(in);
    CopySample("Storm.jpg", Join(in, "P.jpg"));
    CopySample("Garden.JPG", Join(in, "P.JPG"));
    ConversionJob job;
    job.settings.recurse = 1;
    job.settings.crop = 1;
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", in.c_str());
    snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", out.c_str());
    StatusRecorder recorder;
    RecordStatusInto(&job, &recorder);

    ConvertFolder("", &job);

    EXPECT_EQ(job.processed, 1);
    EXPECT_EQ(job.counts.failed, 1);
    EXPECT_EQ(ListNames(out), std::vector<std::string>{"P.ico"});
    const std::vector<std::string> failures = FailureLinesOf(&recorder);
    ASSERT_EQ(failures.size(), 1u);
    // Which of the two the listing gives first is the file system's order.
    const bool upperFirst = failures[0].rfind(Join(in, "P.jpg"), 0) == 0;
    const std::string later = Join(in, upperFirst ? "P.jpg" : "P.JPG");
    // The first by its path relative to the input root, as the record's own path.
    EXPECT_EQ(failures[0],
              later + ": " + ReasonOf(FailureReason::kSameIcon).english + " " + (upperFirst ? "P.JPG" : "P.jpg"));
}

// The visits of a walk of root, in walk order, and its failures counted.
std::vector<std::string> WalkNames(const std::string& root, int32_t* failed) {
    ConversionJob job;
    job.settings.recurse = 1;
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", root.c_str());
    std::vector<std::string> visits;
    WalkFolder("", &job, CollectNames, &visits);
    *failed = job.counts.failed;
    return visits;
}

TEST(WalkFolder, WhereTheOutputIgnoresCase_PicturesThatDifferInCaseOnlyGiveOneIcon) {
    const struct {
        const char* label;
        std::vector<std::string> files;  // below the input root, with '/'
        uint8_t foldsCase;
        size_t visits;
    } kCases[] = {
        {"a case-sensitive output keeps both", {"photo.jpg", "PHOTO.jpg"}, 0, 2},
        {"an output that folds keeps the first", {"photo.jpg", "PHOTO.jpg"}, 1, 1},
        {"accented letters fold too", {"\xC3\xA9t\xC3\xA9.jpg", "\xC3\x89T\xC3\x89.JPG"}, 1, 1},
        {"folders that differ in case give one output folder", {"A/x.jpg", "a/X.jpg", "a/y.jpg"}, 1, 2},
        {"and are apart where the output keeps case", {"A/x.jpg", "a/X.jpg", "a/y.jpg"}, 0, 3},
        {"other names stay apart", {"a.jpg", "b.JPG", "ab.jpg"}, 1, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        for (const std::string& file : c.files) {
            const size_t slash = file.rfind('/');
            if (slash != std::string::npos) MakeFolders(Join(temp.path, file.substr(0, slash)));
            WriteText(Join(temp.path, file), "");
        }
        ConversionJob job;
        job.settings.recurse = 1;
        job.settings.foldsCase = c.foldsCase;
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", temp.path.c_str());
        RecordLines records;
        job.observer = RunObserver{nullptr, CollectRecord, nullptr, &records};
        std::vector<std::string> visits;
        WalkFolder("", &job, CollectNames, &visits);

        EXPECT_EQ(visits.size(), c.visits);
        EXPECT_EQ(static_cast<size_t>(job.counts.failed), c.files.size() - c.visits) << records.lines;
        // Each later picture names a visited one, relative to the root, as the other.
        for (size_t at = 0, end; (end = records.lines.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = records.lines.substr(at, end - at);
            const std::string said = std::string(": ") + ReasonOf(FailureReason::kSameIcon).english + " ";
            const size_t other = line.find(said);
            ASSERT_NE(other, std::string::npos) << line;
            std::string otherFile = line.substr(other + said.size());
            const size_t slash = otherFile.rfind('/');
            const std::string visit = slash == std::string::npos
                                          ? "|" + otherFile
                                          : otherFile.substr(0, slash) + "|" + otherFile.substr(slash + 1);
            EXPECT_NE(std::find(visits.begin(), visits.end(), visit), visits.end()) << line;
        }
    }
}

TEST(WalkFolder, FolderTooDeepToListIsRecordedAsFailed) {
    TempFolder temp;
    // The folder's path takes kMaxPath - 6 bytes: its "*.jpg" pattern would need kMaxPath.
    const std::string deep = Join(temp.path, LongRelativeFolder(kMaxPath - 6 - temp.path.size() - 1));
    MakeFolders(deep);
    WriteText(Join(deep, "a.jpg"), "x");
    int32_t failed = 0;
    const std::vector<std::string> visits = WalkNames(temp.path, &failed);

    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(visits.empty());
}

// Over 1,300 levels of "dd/", as deep as a path can go: a walk that kept its
// path buffers on the stack would overflow it.
TEST(WalkFolder, TreeAsDeepAsAPathGoesIsWalkedToTheBottom) {
    TempFolder temp;
    // One level at a time: a single mkdir of the whole path would be refused.
    std::string relative = "dd";
    ASSERT_EQ(mkdir(Join(temp.path, relative).c_str(), 0755), 0);
    while (temp.path.size() + relative.size() + strlen("/dd/a.jpg") < kMaxPath - strlen("/*.jpg")) {
        relative += "/dd";
        ASSERT_EQ(mkdir(Join(temp.path, relative).c_str(), 0755), 0);
    }
    WriteText(Join(Join(temp.path, relative), "a.jpg"), "x");
    int32_t failed = 0;
    const std::vector<std::string> visits = WalkNames(temp.path, &failed);

    EXPECT_EQ(failed, 0);
    EXPECT_EQ(visits, std::vector<std::string>{relative + "|a.jpg"});
    EXPECT_GT(relative.size(), 3000u);
}

}  // namespace
