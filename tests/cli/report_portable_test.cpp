// tilemint-cli's --report end to end, on names only a Linux file system
// holds (a newline, bytes that are not UTF-8), read back with the same JSON
// library and with jq as the README counts failures; and a run killed
// mid-way, whose report keeps whole lines only.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

// The README's count of failures over every shard's report.
const char kCountFailures[] = "jq -n '[inputs | select(.status == \"failed\")] | length' ";

struct ReportedFile {
    std::string name;     // in IN, with '/'
    const char* sample;   // null: not a picture
    std::string path;     // as the report gives it
    std::string icon;
    std::string pathHex;  // "" for a name in UTF-8
};

TEST(CliReportTest, SmallTree_OneObjectPerFileThenUpdateReportsTheGoodOnesSkipped) {
    const fs::path root = FreshTree();
    const std::vector<ReportedFile> kFiles = {
        {"Storm.jpg", "Storm.jpg", "Storm.jpg", "Storm.ico", ""},
        {"a/LadyBird.jpg", "nature/LadyBird.jpg", "a/LadyBird.jpg", "a/LadyBird.ico", ""},
        {"two\nlines.jpg", "Garden.JPG", "two\nlines.jpg", "two\nlines.ico", ""},
        {"x\xFF.jpg", "nature/flowers/FreshFlower.jpg", "x\xEF\xBF\xBD.jpg", "x\xEF\xBF\xBD.ico", "78ff2e6a7067"},
        {"text.jpg", nullptr, "text.jpg", "text.ico", ""},
        {"a/empty.jpg", nullptr, "a/empty.jpg", "a/empty.ico", ""},
    };
    for (const ReportedFile& file : kFiles) {
        if (file.sample != nullptr) {
            CopySample(file.sample, root / "in" / file.name);
        } else {
            WriteText(root / "in" / file.name, file.name == "text.jpg" ? "not a picture" : "");
        }
    }
    // A folder and a link to it: whichever the walk meets second is one
    // object, skipped as the same folder as the other.
    fs::create_directories(root / "in" / "folder");
    fs::create_directory_symlink("folder", root / "in" / "link");
    // The report's folder is made with its parents, as OUT is.
    const fs::path report = root / "reports" / "deep" / "report-1.jsonl";
    const std::string arguments = "--report " + Quoted(report) + " " + Quoted(root / "in") + " " + Quoted(root / "out");

    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "--update" : "first run");
        const CliResult result = RunCli(root, (update ? "--update " : "") + arguments);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        const std::map<std::string, nlohmann::json> objects = ReadReport(report);
        EXPECT_EQ(objects.size(), kFiles.size() + 1) << "one object a file and folder, the report made anew";
        const auto folder = objects.count("folder") != 0 ? objects.find("folder") : objects.find("link");
        ASSERT_NE(folder, objects.end());
        const std::string other = folder->first == "folder" ? "link" : "folder";
        EXPECT_EQ(folder->second.dump(), R"({"detail":")" + other + R"(","path":")" + folder->first +
                                             R"(","reason":"same folder as","status":"skipped"})");
        for (const ReportedFile& file : kFiles) {
            SCOPED_TRACE(file.path);
            const auto found = objects.find(file.path);
            ASSERT_NE(found, objects.end());
            const nlohmann::json& object = found->second;
            EXPECT_EQ(object.value("icon", ""), file.icon);
            EXPECT_EQ(object.value("path_hex", ""), file.pathHex);
            EXPECT_EQ(object.value("bytes", int64_t{-1}), static_cast<int64_t>(fs::file_size(root / "in" / file.name)));
            const char* status = file.sample == nullptr ? "failed" : update ? "skipped" : "converted";
            EXPECT_EQ(object.value("status", ""), status);
            const char* reason = file.sample == nullptr ? "cannot decode" : update ? "up to date" : "";
            EXPECT_EQ(object.value("reason", ""), reason);
            EXPECT_EQ(object.contains("ms"), std::string(status) != "skipped") << object.dump();
        }
        EXPECT_EQ(ExitCodeOf(std::system((kCountFailures + Quoted(report) + " > " + Quoted(root / "count")).c_str())), 0);
        EXPECT_EQ(ReadText(root / "count"), "2\n");
    }
    RemoveTree(root);
}

TEST(CliReportTest, KilledMidRun_EveryLineOfTheReportIsWholeAndParses) {
    const fs::path root = FreshTree();
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) CopySample("Storm.jpg", root / "in" / (std::to_string(i) + ".jpg"));
    const std::string report = (root / "report.jsonl").string();
    const std::string in = (root / "in").string();
    const std::string out = (root / "out").string();
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execl(TILEMINT_CLI_PATH, TILEMINT_CLI_PATH, "--jobs", "2", "--report", report.c_str(), in.c_str(),
              out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Killed once a few files are in the report, long before the last.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    size_t lines = 0;
    while (lines < 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string text = ReadText(report);
        lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";

    const std::map<std::string, nlohmann::json> objects = ReadReport(report);
    EXPECT_GE(objects.size(), 5u);
    EXPECT_LT(objects.size(), static_cast<size_t>(kFiles));
    for (const auto& object : objects) EXPECT_EQ(object.second.value("status", ""), "converted") << object.first;
    RemoveTree(root);
}

}  // namespace
