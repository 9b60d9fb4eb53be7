// How a tilemint-cli run stops, end to end, where the system holds it: a
// worker in a library call that never returns and a --files-from FIFO whose
// writer stays open, each stopped by a signal; and an output that takes no
// more files (a full disk, a read-only file system, a quota), which stops
// the run once. The faults are preloaded into the child
// (tests/preload/system_faults.cpp).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cli_child.h"
#include "tests/support/cli_spawn_portable.h"
#include "tests/support/colour_profiles_portable.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

struct Fault {
    const char* name;
    std::string value;
};

// tilemint-cli with the faults preloaded, its stdout and stderr into files
// of root.
pid_t StartWithFaults(const fs::path& root, const std::vector<std::string>& arguments,
                      const std::vector<Fault>& faults) {
    const std::string out = (root / "stdout.txt").string();
    const std::string err = (root / "stderr.txt").string();
    return cli_spawn::StartCli(arguments, [&] {
        setenv("LD_PRELOAD", TILEMINT_FAULTS_PATH, 1);
        // A sanitizer's runtime wants to be first; the faults do not mind.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        for (const Fault& fault : faults) setenv(fault.name, fault.value.c_str(), 1);
        cli_spawn::RedirectTo(STDOUT_FILENO, out.c_str());
        cli_spawn::RedirectTo(STDERR_FILENO, err.c_str());
    });
}

// A small photo whose embedded profile is not sRGB's: --color-manage builds
// a transform for it.
void WriteTaggedPhoto(const fs::path& path) {
    JpegRecipe recipe;
    recipe.iccProfile = AdobeLikeProfile();
    fs::create_directories(path.parent_path());
    WriteBytes(path.string(), MakeJpeg(recipe));
}

// Only the icons: no temporary file left.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Whether the running tilemint-cli pid has path open, among its first
// descriptors; before the exec the test's own are there.
bool HoldsOpen(pid_t pid, const fs::path& path) {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error || !fs::equivalent(program, TILEMINT_CLI_PATH, error)) return false;
    constexpr int kDescriptorsLookedAt = 64;
    for (int descriptor = 0; descriptor < kDescriptorsLookedAt; ++descriptor) {
        if (cli_spawn::DescriptorTarget(pid, descriptor) == path.string()) return true;
    }
    return false;
}

// Whether signalNumber waits to be handled by pid, by its pending sets.
bool SignalPending(pid_t pid, int signalNumber) {
    const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
    for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
        const size_t at = status.find(field);
        if (at == std::string::npos) continue;
        const unsigned long long mask = std::strtoull(status.c_str() + at + std::strlen(field), nullptr, 16);
        if ((mask >> (signalNumber - 1) & 1) != 0) return true;
    }
    return false;
}

size_t IconsIn(const fs::path& folder) {
    size_t icons = 0;
    for (const std::string& name : NamesIn(folder)) icons += fs::path(name).extension() == ".ico";
    return icons;
}

// The one job is held opening its first picture while the signal comes and
// is handled: that file may finish, and no other begins.
TEST(CliStop, FirstSignal_NoFileBeginsAfterIt) {
    const fs::path root = FreshTree();
    constexpr int kPhotos = 12;
    for (int i = 0; i < kPhotos; ++i) CopySample("Storm.jpg", root / "in" / ("photo-" + std::to_string(i) + ".jpg"));
    const fs::path held = root / "held";
    const fs::path go = root / "go";
    const pid_t child = StartWithFaults(root, {"--jobs", "1", (root / "in").string(), (root / "out").string()},
                                        {{"TILEMINT_FAULT_HOLD_OPEN", ".jpg"},
                                         {"TILEMINT_FAULT_HOLD_MARK", held.string()},
                                         {"TILEMINT_FAULT_HOLD_UNTIL", go.string()}});
    ASSERT_GT(child, 0);
    const bool holding = cli_spawn::WaitWhileRunning(child, [&] { return fs::exists(held); });
    EXPECT_TRUE(holding) << "no picture was opened";
    const size_t iconsBefore = IconsIn(root / "out");
    kill(child, holding ? SIGINT : SIGKILL);
    EXPECT_TRUE(cli_spawn::WaitWhileRunning(child, [&] { return !SignalPending(child, SIGINT); }));
    WriteText(go.string(), "");
    int status = 0;
    EXPECT_TRUE(cli_spawn::WaitForEnd(child, &status));
    EXPECT_EQ(cli_spawn::DescribeStatus(status), "exit 130");
    const size_t icons = IconsIn(root / "out");
    EXPECT_LE(icons, iconsBefore + 1) << "files began after the signal";
    const size_t notConverted = kPhotos - icons;
    EXPECT_EQ(ReadText(root / "stderr.txt"), "tilemint-cli: interrupted, " + std::to_string(notConverted) + " file" +
                                                 (notConverted == 1 ? "" : "s") + " not converted\n");
    RemoveTree(root);
}

TEST(CliStop, SignalWhileAWorkerIsInACallThatNeverReturns_EndsReportsItInterruptedExitsWithTheSignal) {
    const struct {
        const char* label;
        int signalNumber;
        int exitCode;
    } kSignals[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}};
    for (const auto& c : kSignals) {
        SCOPED_TRACE(c.label);
        const fs::path root = FreshTree();
        WriteTaggedPhoto(root / "in" / "tagged.jpg");
        const fs::path mark = root / "in-the-call";
        const std::vector<std::string> arguments = {"--color-manage", "--jobs", "1", "--report",
                                                    (root / "r.jsonl").string(), (root / "in").string(),
                                                    (root / "out").string()};
        const pid_t child = StartWithFaults(root, arguments, {{"TILEMINT_FAULT_STALL_TRANSFORM", mark.string()}});
        ASSERT_GT(child, 0);
        const bool inTheCall = cli_spawn::WaitWhileRunning(child, [&] { return fs::exists(mark); });
        EXPECT_TRUE(inTheCall) << "the transform was never built";
        kill(child, inTheCall ? c.signalNumber : SIGKILL);
        int status = 0;
        EXPECT_TRUE(cli_spawn::WaitForEnd(child, &status)) << "still running after the signal";
        EXPECT_EQ(cli_spawn::DescribeStatus(status), "exit " + std::to_string(c.exitCode));
        EXPECT_NE(ReadText(root / "stdout.txt").find("converted 0, failed 0, skipped 1, "), std::string::npos)
            << ReadText(root / "stdout.txt");
        EXPECT_EQ(ReadText(root / "stderr.txt"), "tilemint-cli: interrupted, 1 file not converted\n");
        const std::map<std::string, nlohmann::json> objects = ReadReport(root / "r.jsonl");
        ASSERT_EQ(objects.count("tagged.jpg"), 1u);
        EXPECT_EQ(objects.at("tagged.jpg").value("reason", ""), "interrupted");
        EXPECT_EQ(NamesIn(root / "out"), std::vector<std::string>{}) << "a temporary file is left";
        RemoveTree(root);
    }
}

// What a pipe holds that its reader has not taken yet.
int BytesUnread(int pipe) {
    int unread = 0;
    return ioctl(pipe, FIONREAD, &unread) == 0 ? unread : -1;
}

// A --files-from FIFO whose writer stays open, or that no writer ever
// opens: the run waits for the list with the stop in view, in its open too.
TEST(CliStop, SignalWhileTheListWaitsForItsWriter_EndsWithTheSignalWithWhatWasRead) {
    const struct {
        const char* label;
        bool writer;
        const char* notConverted;
    } kCases[] = {{"a writer that stays open", true, "1 file"}, {"no writer ever", false, "0 files"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const fs::path root = FreshTree();
        CopySample("Storm.jpg", root / "in" / "Storm.jpg");
        const fs::path fifo = root / "list";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Read and write: the test is a writer that never closes, and the open
        // does not wait for a reader.
        const int writer = c.writer ? open(fifo.c_str(), O_RDWR | O_CLOEXEC) : -1;
        if (c.writer) {
            ASSERT_GE(writer, 0);
            ASSERT_EQ(write(writer, "Storm.jpg\n", 10), 10);
        }
        const pid_t child =
            StartWithFaults(root, {"--files-from", fifo.string(), (root / "in").string(), (root / "out").string()}, {});
        ASSERT_GT(child, 0);
        // Once it has the list open its handlers are in place; with a writer,
        // once the pipe is drained the line is the run's.
        const bool reading = cli_spawn::WaitWhileRunning(
            child, [&] { return HoldsOpen(child, fifo) && (writer < 0 || BytesUnread(writer) == 0); }, 30);
        EXPECT_TRUE(reading) << "the list was never opened or read";
        kill(child, SIGINT);
        int status = 0;
        EXPECT_TRUE(cli_spawn::WaitForEnd(child, &status, 30)) << "still waiting for the list's writer";
        if (writer >= 0) close(writer);
        EXPECT_EQ(cli_spawn::DescribeStatus(status), "exit 130");
        EXPECT_EQ(ReadText(root / "stderr.txt"),
                  std::string("tilemint-cli: interrupted, ") + c.notConverted + " not converted\n");
        RemoveTree(root);
    }
}

// A pipe of one page that the test never reads: what tilemint-cli writes
// into it past a page waits for a reader.
struct UnreadPipe {
    int read = -1;
    int write = -1;
    UnreadPipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        read = ends[0];
        write = ends[1];
        fcntl(write, F_SETPIPE_SZ, 4096);
    }
    ~UnreadPipe() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
    }
    bool Written() const { return BytesUnread(read) > 0; }
};

// Whether the run into out, which wrote its first bytes to pipe, has
// stopped making icons: its writer waits for the reader (which one byte
// past the pipe's page makes it do, whatever the system's way of filling
// pages), and the files under way with it. Asked every 100 ms.
struct Stalled {
    const UnreadPipe* pipe;
    fs::path out;
    size_t icons = SIZE_MAX;
    int unchanged = 0;
    bool operator()() {
        const size_t now = NamesIn(out).size();
        unchanged = pipe->Written() && now == icons ? unchanged + 1 : 0;
        icons = now;
        return unchanged >= 5;
    }
};

// The reader of stdout or of stderr stops reading while the run writes
// the report or its progress there: a stop still ends the run.
TEST(CliStop, SignalWhileTheReaderOfAnOutputStopsReading_EndsWithTheSignal) {
    const struct {
        const char* label;
        std::vector<std::string> options;
        int blocked;  // the descriptor the pipe takes
    } kCases[] = {
        {"--report - into a reader that stops reading", {"--report", "-"}, STDOUT_FILENO},
        {"the progress lines on such a stdout", {}, STDOUT_FILENO},
        {"the progress lines on such a stderr, the report on stdout", {"--report", "-"}, STDERR_FILENO},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const fs::path root = FreshTree();
        // Long names, so that a few files' lines fill the pipe.
        const fs::path in = root / "in" / std::string(150, 'n');
        fs::create_directories(in);
        for (int i = 0; i < 100; ++i) WriteBytes((in / ("photo-" + std::to_string(i) + ".jpg")).string(), MakeJpeg({}));
        UnreadPipe output;
        ASSERT_GE(output.write, 0);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--jobs", "2", (root / "in").string(), (root / "out").string()});
        const pid_t child = cli_spawn::StartCli(arguments, [&] {
            dup2(output.write, c.blocked);
            cli_spawn::RedirectTo(c.blocked == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO,
                                  (root / "other.txt").c_str());
        });
        ASSERT_GT(child, 0);
        close(output.write);
        output.write = -1;
        Stalled stalled{&output, root / "out"};
        EXPECT_TRUE(cli_spawn::WaitWhileRunning(child, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return stalled();
        })) << "the run never waited for the reader";
        kill(child, SIGTERM);
        int status = 0;
        EXPECT_TRUE(cli_spawn::WaitForEnd(child, &status, 30)) << "held by the reader";
        EXPECT_EQ(cli_spawn::DescribeStatus(status), "exit 143") << ReadText(root / "other.txt");
        RemoveTree(root);
    }
}


TEST(CliStop, OutputTakesNoMoreFiles_TheRunStopsOnceEveryFileNotBegunReportedSkippedExitOne) {
    const struct {
        const char* words;
        int errorNumber;
    } kErrors[] = {{"no space left on device", ENOSPC}, {"read-only file system", EROFS}, {"disk quota exceeded", EDQUOT}};
    for (const auto& c : kErrors) {
        SCOPED_TRACE(c.words);
        const fs::path root = FreshTree();
        const std::vector<std::string> kPhotos = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
        for (const std::string& photo : kPhotos) CopySample("Storm.jpg", root / "in" / photo);
        const fs::path out = root / "out";
        const pid_t child = StartWithFaults(
            root, {"--jobs", "1", "--report", (root / "r.jsonl").string(), (root / "in").string(), out.string()},
            {{"TILEMINT_FAULT_WRITE_UNDER", out.string()}, {"TILEMINT_FAULT_WRITE_ERRNO", std::to_string(c.errorNumber)}});
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_TRUE(cli_spawn::WaitForEnd(child, &status));
        EXPECT_EQ(cli_spawn::DescribeStatus(status), "exit 1");
        const std::string err = ReadText(root / "stderr.txt");
        EXPECT_EQ(CountOf(err, "\n"), 1u) << err;
        EXPECT_NE(err.find(std::string(": cannot write: ") + c.words + "\n"), std::string::npos) << err;
        EXPECT_NE(ReadText(root / "stdout.txt").find(std::string("converted 0, failed 1, skipped 4, ")), std::string::npos)
            << ReadText(root / "stdout.txt");
        EXPECT_NE(ReadText(root / "stdout.txt").find(std::string(" s, stopped: ") + c.words + "\n"), std::string::npos);
        const std::map<std::string, nlohmann::json> objects = ReadReport(root / "r.jsonl");
        ASSERT_EQ(objects.size(), kPhotos.size());
        size_t notBegun = 0;
        for (const auto& [path, object] : objects) {
            if (object.value("status", "") == "failed") continue;
            EXPECT_EQ(object.value("status", ""), "skipped") << object.dump();
            EXPECT_EQ(object.value("reason", ""), "not begun") << object.dump();
            EXPECT_EQ(object.value("detail", ""), c.words) << object.dump();
            ++notBegun;
        }
        EXPECT_EQ(notBegun, kPhotos.size() - 1);
        EXPECT_EQ(NamesIn(out), std::vector<std::string>{}) << "a temporary file is left";
        RemoveTree(root);
    }
}

}  // namespace
