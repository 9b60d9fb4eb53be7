// tilemint-cli started as scripts, pipelines and schedulers start it: with
// standard descriptors closed, its stdout a pipe whose reader is gone, under
// a file size limit, or sent a signal that ends it. What it writes for the
// terminal never lands in an icon, a write never ends it, and no temporary
// file is left.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/cli_child.h"
#include "tests/support/cli_spawn_portable.h"
#include "tests/support/ico_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;
using namespace cli_spawn;

constexpr size_t kIconBytes = 325638;
// With eight jobs, enough icons that progress and error lines are written
// all through the writing of icons.
constexpr int kPhotos = 200;
constexpr int kBadPhotos = 20;

// IN: hard links of one photo, and among them (they have its size, so that
// they are taken in between) copies that cannot be decoded, so that error
// lines are written while icons are.
void MakeTree(const fs::path& in) {
    CopySample("Storm.jpg", in / "photo.jpg");
    std::string bad = ReadText(in / "photo.jpg");
    bad[0] = 'X';
    for (int i = 0; i < kPhotos; ++i) fs::create_hard_link(in / "photo.jpg", in / ("p" + std::to_string(i) + ".jpg"));
    fs::remove(in / "photo.jpg");
    for (int i = 0; i < kBadPhotos; ++i) WriteText(in / ("bad" + std::to_string(i) + ".jpg"), bad);
}

bool HasTempFile(const fs::path& out) {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(out, ignored)) {
        if (entry.path().filename().string().rfind(".tilemint-", 0) == 0) return true;
    }
    return false;
}

// Every icon whole: one and the same well-formed 16-image icon of its size.
void ExpectEveryIconWhole(const fs::path& out, size_t icons) {
    const std::map<std::string, std::string> tree = ReadTree(out);
    EXPECT_EQ(tree.size(), icons);
    std::set<std::string> contents;
    for (const auto& [name, bytes] : tree) contents.insert(bytes);
    ASSERT_EQ(contents.size(), 1u) << "icons differ: text landed in some";
    const std::string& icon = *contents.begin();
    IcoFile ico;
    EXPECT_EQ(icon.size(), kIconBytes);
    EXPECT_TRUE(ParseIco(std::vector<uint8_t>(icon.begin(), icon.end()), &ico));
    EXPECT_EQ(ico.count, 16);
}

struct StartCase {
    const char* label;
    void (*prepare)(const char* log);  // in the child: its descriptors and limits
    std::vector<int> closed;           // the descriptors it starts without
    bool iconsFit;                     // false: every icon is refused by the size limit
    bool logIsStderr;                  // false: no log, or stdout's
};

void CloseStdout(const char* log) {
    RedirectTo(STDERR_FILENO, log);
    close(STDOUT_FILENO);
}
void CloseStandard(const char*) {
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) close(descriptor);
}
void CloseStderr(const char* log) {
    RedirectTo(STDOUT_FILENO, log);
    close(STDERR_FILENO);
}
// A pipe whose reading end is closed before anything is written to it.
void StdoutToPipeWithoutReader(const char* log) {
    RedirectTo(STDERR_FILENO, log);
    int ends[2];
    if (pipe(ends) != 0) _exit(126);
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
}
void LimitFileSize(const char* log) {
    RedirectTo(STDERR_FILENO, log);
    RedirectTo(STDOUT_FILENO, "/dev/null");
    const rlimit limit = {kIconBytes / 2, kIconBytes / 2};
    setrlimit(RLIMIT_FSIZE, &limit);
}

const StartCase kStartCases[] = {
    {"stdout closed", CloseStdout, {STDOUT_FILENO}, true, true},
    {"stderr closed", CloseStderr, {STDERR_FILENO}, true, false},
    {"all three closed", CloseStandard, {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, true, false},
    {"stdout a pipe without reader", StdoutToPipeWithoutReader, {}, true, true},
    {"file size limit below an icon", LimitFileSize, {}, false, true},
};

TEST(CliStart, OddStandardDescriptorsOrLimits_NoTextInAnIconNoEndByAWriteNoTempFile) {
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.label);
        const fs::path root = FreshTree();
        MakeTree(root / "in");
        const fs::path out = root / "out";
        const std::string log = (root / "log.txt").string();
        const pid_t child = StartCli({"--jobs", "8", (root / "in").string(), out.string()},
                                     [&c, &log] { c.prepare(log.c_str()); });
        ASSERT_GT(child, 0);
        // Once it converts, every descriptor it started without leads to the null device.
        const bool converting = WaitWhileRunning(child, [&out] { return fs::exists(out) && !fs::is_empty(out); });
        EXPECT_TRUE(converting || c.closed.empty()) << "the run ended before it could be looked at";
        for (const int descriptor : converting ? c.closed : std::vector<int>{}) {
            EXPECT_EQ(DescriptorTarget(child, descriptor), "/dev/null") << descriptor;
        }
        int status = 0;
        ASSERT_TRUE(WaitForEnd(child, &status));
        // The bad photos, as for any run; the child's own words say why not.
        EXPECT_EQ(DescribeStatus(status), "exit 1") << (c.logIsStderr ? ReadText(log) : std::string());
        if (c.iconsFit) {
            ExpectEveryIconWhole(out, kPhotos);
        } else {
            EXPECT_EQ(ReadTree(out).size(), 0u);
        }
        EXPECT_FALSE(HasTempFile(out));
        if (c.logIsStderr) {
            const std::string err = ReadText(log);
            EXPECT_EQ(CountOf(err, ": cannot decode: "), static_cast<size_t>(kBadPhotos)) << err.substr(0, 1000);
            EXPECT_EQ(CountOf(err, ": cannot write: file too large\n"), c.iconsFit ? 0u : static_cast<size_t>(kPhotos));
        }
        RemoveTree(root);
    }
}

// A closed stdin is taken by the null device, yet it reads as closed: a
// list read from it is an error, not an empty list that converts nothing.
TEST(CliStart, ListFromClosedStdin_CannotBeRead) {
    const fs::path root = FreshTree();
    MakeTree(root / "in");
    const std::string log = (root / "log.txt").string();
    const pid_t child = StartCli({"--files-from", "-", (root / "in").string(), (root / "out").string()}, [&log] {
        RedirectTo(STDERR_FILENO, log.c_str());
        close(STDIN_FILENO);
    });
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_TRUE(WaitForEnd(child, &status));
    EXPECT_EQ(DescribeStatus(status), "exit 2");
    EXPECT_EQ(ReadText(log), "tilemint-cli: -: cannot read the list\n");
    RemoveTree(root);
}

// A signal that ends the program by default and that no one sends to ask
// for a stop still ends it, as the signal would, but sent while icons are
// being written it leaves none of their temporary files.
TEST(CliStart, EndingSignalWhileIconsAreWritten_EndsAsTheSignalWouldLeavesNoTempFile) {
    for (const int signalNumber : {SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(signalNumber);
        const fs::path root = FreshTree();
        MakeTree(root / "in");
        const fs::path out = root / "out";
        const std::string log = (root / "log.txt").string();
        const pid_t child = StartCli({"--jobs", "8", (root / "in").string(), out.string()}, [&log] {
            RedirectTo(STDOUT_FILENO, "/dev/null");
            RedirectTo(STDERR_FILENO, log.c_str());
            const rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
        });
        ASSERT_GT(child, 0);
        const bool caught = WaitWhileRunning(child, [&out] { return HasTempFile(out); });
        if (caught) kill(child, signalNumber);
        int status = 0;
        ASSERT_TRUE(WaitForEnd(child, &status));
        EXPECT_TRUE(caught) << "the run ended before an icon was seen under way";
        EXPECT_EQ(DescribeStatus(status), "signal " + std::to_string(signalNumber));
        EXPECT_FALSE(HasTempFile(out));
        RemoveTree(root);
    }
}

}  // namespace
