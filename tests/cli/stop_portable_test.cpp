// How a tilemint-cli run stops, end to end, where the system holds it: a
// worker in a library call that never returns and a --files-from FIFO whose
// writer stays open, each stopped by a signal; and an output that takes no
// more files (a full disk, a read-only file system, a quota), which stops
// the run once. The faults are preloaded into the child
// (tests/preload/system_faults.cpp).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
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

TEST(CliStop, SignalWhileTheListsWriterStaysOpen_EndsWithTheSignalWithWhatWasRead) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "Storm.jpg");
    const fs::path fifo = root / "list";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Read and write: the test is a writer that never closes, and the open
    // does not wait for a reader.
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "Storm.jpg\n", 10), 10);
    const pid_t child =
        StartWithFaults(root, {"--files-from", fifo.string(), (root / "in").string(), (root / "out").string()}, {});
    ASSERT_GT(child, 0);
    // Once it has the list open its handlers are in place.
    const bool reading = cli_spawn::WaitWhileRunning(child, [&] { return HoldsOpen(child, fifo); });
    EXPECT_TRUE(reading) << "the list was never read";
    kill(child, reading ? SIGINT : SIGKILL);
    int status = 0;
    EXPECT_TRUE(cli_spawn::WaitForEnd(child, &status)) << "still waiting for the list's writer";
    close(writer);
    EXPECT_EQ(cli_spawn::DescribeStatus(status), "exit 130");
    EXPECT_EQ(ReadText(root / "stderr.txt"), "tilemint-cli: interrupted, 1 file not converted\n");
    RemoveTree(root);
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
