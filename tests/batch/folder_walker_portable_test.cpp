// The walk over what only a POSIX file system holds: folders an ordinary
// user cannot list, symbolic links back up the tree, a.jpg beside a.JPG,
// names with control bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "batch/folder_walker.h"
#include "convert/texts.h"
#include "tests/support/status_recorder.h"
#include "tests/support/test_files.h"

namespace {

void CollectNames(void* context, const char* relativeFolder, const char* fileName, uint64_t) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(relativeFolder) + "|" + fileName);
}

struct WalkResult {
    std::vector<std::string> visits;    // "relative folder|name", sorted
    std::vector<std::string> failures;  // "path: reason", sorted
};

// The walk's findings, one "visit ..." or "fail ..." line each.
std::string WalkFindings(const std::string& root) {
    ConversionJob job;
    job.recurse = 1;
    snprintf(job.inputRoot, sizeof job.inputRoot, "%s", root.c_str());
    StatusRecorder recorder;
    RecordStatusInto(&job, &recorder);
    std::vector<std::string> visits;
    WalkFolder("", &job, CollectNames, &visits);
    std::string findings;
    for (const std::string& visit : visits) findings += "visit " + visit + "\n";
    for (const std::string& failure : TextsOfPart(&recorder, kStatusFailure)) findings += "fail " + failure + "\n";
    if (static_cast<size_t>(job.failed) != TextsOfPart(&recorder, kStatusFailure).size()) findings += "miscounted\n";
    return findings;
}

// Walks root as an ordinary user would meet it: in a child process which,
// when the tests run as root (who may list any folder), becomes nobody.
WalkResult WalkAsOrdinaryUser(const std::string& root) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
        const std::string findings = WalkFindings(root);
        const bool written = write(pipeEnds[1], findings.data(), findings.size()) == static_cast<ssize_t>(findings.size());
        _exit(written ? 0 : 3);
    }
    close(pipeEnds[1]);
    std::string findings;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) findings.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the walking child failed";
    WalkResult result;
    for (size_t at = 0, end; (end = findings.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = findings.substr(at, end - at);
        if (line.rfind("visit ", 0) == 0) result.visits.push_back(line.substr(6));
        else result.failures.push_back(line.rfind("fail ", 0) == 0 ? line.substr(5) : line);
    }
    std::sort(result.visits.begin(), result.visits.end());
    std::sort(result.failures.begin(), result.failures.end());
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

        const WalkResult result = WalkAsOrdinaryUser(root);

        std::vector<std::string> visits = c.visits;
        std::sort(visits.begin(), visits.end());
        EXPECT_EQ(result.visits, visits);
        std::vector<std::string> failures;
        for (std::string failure : c.failures) failures.push_back(failure.replace(failure.find('@'), 1, root));
        EXPECT_EQ(result.failures, failures);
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
    job.recurse = 1;
    job.crop = 1;
    snprintf(job.inputRoot, sizeof job.inputRoot, "%s", in.c_str());
    snprintf(job.outputRoot, sizeof job.outputRoot, "%s", out.c_str());
    StatusRecorder recorder;
    RecordStatusInto(&job, &recorder);

    ConvertFolder("", &job);

    EXPECT_EQ(job.processed, 1);
    EXPECT_EQ(job.failed, 1);
    EXPECT_EQ(ListNames(out), std::vector<std::string>{"P.ico"});
    const std::vector<std::string> failures = TextsOfPart(&recorder, kStatusFailure);
    ASSERT_EQ(failures.size(), 1u);
    // Which of the two the listing gives first is the file system's order.
    const bool upperFirst = failures[0].rfind(Join(in, "P.jpg"), 0) == 0;
    const std::string first = Join(in, upperFirst ? "P.JPG" : "P.jpg");
    const std::string later = Join(in, upperFirst ? "P.jpg" : "P.JPG");
    EXPECT_EQ(failures[0], later + ": " + ReasonOf(FailureReason::kSameIcon).english + " " + first);
}

TEST(WalkFolder, FolderTooDeepToListIsRecordedAsFailed) {
    TempFolder temp;
    // The folder's path takes 254 bytes: its "*.jpg" pattern would need 260.
    const std::string deep = Join(temp.path, std::string(254 - temp.path.size() - 1, 'd'));
    MakeFolders(deep);
    WriteText(Join(deep, "a.jpg"), "x");
    ConversionJob job;
    job.recurse = 1;
    snprintf(job.inputRoot, sizeof job.inputRoot, "%s", temp.path.c_str());
    std::vector<std::string> visits;

    WalkFolder("", &job, CollectNames, &visits);

    EXPECT_EQ(job.failed, 1);
    EXPECT_TRUE(visits.empty());
}

}  // namespace
