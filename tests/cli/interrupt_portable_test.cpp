// Interrupts for tilemint-cli: in a child process that raises SIGINT
// itself, and signals sent to the real tilemint-cli during a long decode.
#include "cli/interrupt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/jpeg_markers.h"
#include "platform/paths.h"
#include "platform/temp_files.h"
#include "tests/support/cli_child.h"
#include "tests/support/cli_spawn_portable.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/scan_bombs.h"
#include "tests/support/test_files.h"

namespace {

// Exit codes of the child when something went wrong before its end.
constexpr int kNoTempFile = 3;
constexpr int kFirstDidNotCancel = 4;
constexpr int kSecondDidNotEnd = 5;

TEST(CatchInterrupts, SecondInterrupt_RemovesTheTemporaryFilesUnderWayAndEnds) {
    TempFolder folder;
    const std::string icon = Join(folder.path, "photo.ico");
    const pid_t child = fork();
    if (child == 0) {
        std::atomic<uint8_t> cancel{0};
        CatchInterrupts(&cancel);
        char tempPath[2 * kMaxPath] = {};
        int slot = -1;
        FileError error;
        FILE* file = CreateNotedTempFile(icon.c_str(), tempPath, sizeof tempPath, &slot, &error);
        if (file == nullptr || slot < 0) _exit(kNoTempFile);
        std::fputs("half an icon", file);
        std::fflush(file);
        std::raise(SIGINT);
        if (cancel.load() != 1) _exit(kFirstDidNotCancel);
        std::raise(SIGINT);  // an icon still under way
        _exit(kSecondDidNotEnd);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
        << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status)) : "another signal");
    EXPECT_EQ(ListNames(folder.path), std::vector<std::string>{}) << "the temporary file is left";
}

// tilemint-cli with arguments, its stdout and stderr into files of their own.
pid_t StartCli(const std::vector<std::string>& arguments, const std::string& out, const std::string& err) {
    return cli_spawn::StartCli(arguments, [&out, &err] {
        cli_spawn::RedirectTo(STDOUT_FILENO, out.c_str());
        cli_spawn::RedirectTo(STDERR_FILENO, err.c_str());
    });
}

// The resident memory of a running process, 0 when it cannot be read.
size_t ResidentBytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Waits, with a generous limit, until ready() holds; false when it never did.
template <typename Ready>
bool WaitFor(Ready ready) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The report has the abandoned file as skipped, "interrupted", and the
// summary counts it among the skipped.
TEST(CliInterrupt, SignalDuringALongDecode_AbandonsItKeepsTheFinishedIconAndExitsWithItsStatus) {
    namespace fs = std::filesystem;
    const fs::path root = cli_child::FreshTree();
    const fs::path in = root / "in";
    cli_child::CopySample("Garden.JPG", in / "quick.jpg");
    // Decoded for seconds (a hundred passes over 3 million blocks), in
    // 400 MB of coefficients that it takes as it begins.
    WriteBytes((in / "slow.jpg").string(), MakeRepeatedScans(14136, 14136, kMaxScans));
    constexpr size_t kSlowDecodeBytes = size_t{200} << 20;
    const struct {
        const char* label;
        int signalNumber;
        int exitCode;
    } kSignals[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};
    for (const auto& c : kSignals) {
        SCOPED_TRACE(c.label);
        const fs::path out = root / c.label;
        const std::string stdoutPath = (root / c.label).string() + ".out";
        const std::string stderrPath = (root / c.label).string() + ".err";
        const fs::path report = (root / c.label).string() + ".jsonl";
        // Largest first: one job takes the slow file, the other the quick one.
        const pid_t child =
            StartCli({"--jobs", "2", "--report", report.string(), in.string(), out.string()}, stdoutPath, stderrPath);
        const bool decoding = WaitFor([&] {
            return fs::exists(out / "quick.ico") && ResidentBytes(child) > kSlowDecodeBytes;
        });
        EXPECT_TRUE(decoding) << "the slow decode never began";
        kill(child, decoding ? c.signalNumber : SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        // No icon for the abandoned file, no temporary file beside the finished one.
        EXPECT_EQ(cli_child::NamesOf(cli_child::ReadTree(out)), std::vector<std::string>{"quick.ico"});
        EXPECT_EQ(cli_child::ReadText(out / "quick.ico").size(), 325638u);
        EXPECT_NE(cli_child::ReadText(stdoutPath).find("converted 1, failed 0, skipped 1, "), std::string::npos);
        EXPECT_EQ(cli_child::ReadText(stderrPath), "tilemint-cli: interrupted, 1 file not converted\n");
        const std::map<std::string, nlohmann::json> objects = cli_child::ReadReport(report);
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects.at("quick.jpg").value("status", ""), "converted");
        const nlohmann::json& slow = objects.at("slow.jpg");
        EXPECT_EQ(slow.value("status", ""), "skipped") << slow.dump();
        EXPECT_EQ(slow.value("reason", ""), "interrupted") << slow.dump();
        EXPECT_FALSE(slow.contains("ms")) << slow.dump();
    }
    cli_child::RemoveTree(root);
}

}  // namespace
