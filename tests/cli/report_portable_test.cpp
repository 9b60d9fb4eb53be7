// tilemint-cli's --report end to end, on names only a Linux file system
// holds (a newline, bytes that are not UTF-8), read back with the same JSON
// library and with jq as the README counts failures; a run killed mid-way,
// whose report keeps whole lines only; and the report on standard output.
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
#include "tests/support/cli_spawn_portable.h"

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

// "--report -": the JSON Lines on stdout, read by a JSON reader and by jq;
// progress and the summary on stderr; no file named "-".
TEST(CliReportTest, ReportOnStdout_JsonLinesThereProgressAndSummaryOnStderr) {
    const fs::path root = FreshTree();
    for (const char* name : {"a.jpg", "b/c.jpg"}) CopySample("Storm.jpg", root / "in" / name);
    WriteText(root / "in" / "bad.jpg", "not a picture");
    const CliResult result = RunCliWithPrefix(root, "cd " + Quoted(root) + " && ", "--report - in out");
    EXPECT_EQ(result.exitCode, 1);
    WriteText(root / "stdout.jsonl", result.out);
    const std::map<std::string, nlohmann::json> objects = ReadReport(root / "stdout.jsonl");
    EXPECT_EQ(objects.size(), 3u) << result.out;
    EXPECT_EQ(objects.at("b/c.jpg").value("status", ""), "converted");
    EXPECT_EQ(objects.at("bad.jpg").value("status", ""), "failed");
    const std::string counting = "cd " + Quoted(root) + " && " + Quoted(TILEMINT_CLI_PATH) +
                                 " --report - in out2 2>/dev/null | " + kCountFailures + "> counted.txt";
    EXPECT_EQ(ExitCodeOf(std::system(counting.c_str())), 0);
    EXPECT_EQ(ReadText(root / "counted.txt"), "1\n");
    EXPECT_NE(result.err.find("] in/b/c.jpg\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("converted 2, failed 1, skipped 0, "), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(root / "-"));
    RemoveTree(root);
}

// A report reader gone (a pipe that no one reads) ends the report with one
// message, and the icons go on.
TEST(CliReportTest, ReportOnStdoutReaderGone_OneMessageEveryIconStillWritten) {
    const fs::path root = FreshTree();
    constexpr int kFiles = 8;
    for (int i = 0; i < kFiles; ++i) CopySample("Storm.jpg", root / "in" / (std::to_string(i) + ".jpg"));
    const std::string err = (root / "stderr.txt").string();
    const pid_t child = cli_spawn::StartCli({"--report", "-", (root / "in").string(), (root / "out").string()}, [&err] {
        int ends[2];
        if (pipe(ends) != 0) _exit(126);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);  // no reader from the start: every write fails
        close(ends[1]);
        cli_spawn::RedirectTo(STDERR_FILENO, err.c_str());
    });
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_TRUE(cli_spawn::WaitForEnd(child, &status));
    EXPECT_EQ(cli_spawn::DescribeStatus(status), "exit 1") << "a report that lacks lines is no clean run";
    const std::string text = ReadText(err);
    EXPECT_EQ(CountOf(text, "tilemint-cli: standard output: cannot write: broken pipe\n"), 1u) << text;
    EXPECT_EQ(CountOf(text, "tilemint-cli: "), 1u) << text;
    EXPECT_NE(text.find("converted 8, failed 0, skipped 0, "), std::string::npos) << text;
    EXPECT_EQ(ReadTree(root / "out").size(), static_cast<size_t>(kFiles));
    RemoveTree(root);
}

// A pipe named as the report is written to as it is, never emptied or
// locked: /dev/stdout on a pipe hands the lines to the reader.
TEST(CliReportTest, ReportOnAPipe_WrittenToNeverEmptied) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "a.jpg");
    const std::string piped = "cd " + Quoted(root) + " && " + Quoted(TILEMINT_CLI_PATH) +
                              " --quiet --report /dev/stdout in out | cat > piped.jsonl";
    EXPECT_EQ(ExitCodeOf(std::system(piped.c_str())), 0);
    EXPECT_EQ(ReadReport(root / "piped.jsonl").count("a.jpg"), 1u);
    RemoveTree(root);
}

// A link is judged by what it leads to: a link to a photo that the run does
// not read is refused, the photo left as it was.
TEST(CliReportTest, ReportALinkToAPhotoTheRunDoesNotRead_RefusedExitTwo) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "a.jpg");
    CopySample("Garden.JPG", root / "photos" / "kept.jpg");
    const std::string before = ReadText(root / "photos" / "kept.jpg");
    fs::create_symlink(root / "photos" / "kept.jpg", root / "report.jsonl");
    const CliResult result = RunCliWithPrefix(root, "cd " + Quoted(root) + " && ", "--report report.jsonl in out");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "tilemint-cli: report.jsonl: the report would overwrite a file that is not a report\n");
    EXPECT_EQ(ReadText(root / "photos" / "kept.jpg"), before);
    EXPECT_FALSE(fs::exists(root / "out"));
    RemoveTree(root);
}

}  // namespace
