// tilemint-cli's --report refused before a byte of it is written: where it
// is a file that is not a report of this program, whatever name leads to it
// (a picture the run reads or not, the list, other text), where its name is a
// picture's or an icon's, and where another run holds it; taken where it is
// new, empty or a report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/selection.h"
#include "platform/file_claims.h"
#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

const char kNotAReport[] = "the report would overwrite a file that is not a report";

struct ClashCase {
    const char* label;
    const char* arguments;  // "@path": a path in the tree
    const char* kept;       // the file that must keep its bytes
    const char* said;       // the one line's words
};
const ClashCase kClashes[] = {
    {"a picture of IN by name", "--report @in/a.jpg @in @out", "in/a.jpg", "a report named as a picture or an icon"},
    {"a picture of IN by a hard link", "--report @in/same.dat @in @out", "in/a.jpg", kNotAReport},
    {"the one picture IN", "--report @in/same.dat @in/a.jpg @out", "in/a.jpg", kNotAReport},
    {"the list", "--report @list.txt --files-from @list.txt @in @out", "list.txt", kNotAReport},
    {"an icon the run writes", "--report @out/a.ICO @in @out", "out/a.ICO", "a report named as a picture or an icon"},
    {"a picture of another share", "--report @in/same.dat --shard 1/2 @in @out", "in/a.jpg", kNotAReport},
    {"a photo the run does not read", "--report @in/b.dat @in @out", "in/b.jpeg", kNotAReport},
    {"an icon by another name", "--report @out/icon.dat @in @out", "out/a.ICO", kNotAReport},
    {"a text of the user's", "--report @notes.txt @in @out", "notes.txt", kNotAReport},
    {"a line of JSON that is no report's", "--report @data.json @in @out", "data.json", kNotAReport},
};

// The words of arguments, each "@path" a path in root.
std::string InTree(const fs::path& root, const std::string& arguments) {
    std::string line;
    size_t start = 0;
    while (start < arguments.size()) {
        size_t end = arguments.find(' ', start);
        if (end == std::string::npos) end = arguments.size();
        const std::string word = arguments.substr(start, end - start);
        line += word[0] == '@' ? Quoted((root / word.substr(1)).make_preferred()) : word;
        line += ' ';
        start = end + 1;
    }
    return line;
}

TEST(CliReportClaimTest, ReportIsAFileTheRunReadsOrNamedLikeOne_RefusedExitTwoNothingChanged) {
    ASSERT_EQ(ShareOf("", "a.jpg", 2), 2) << "the case of another share takes a.jpg as share 2's";
    const fs::path root = FreshTree();
    for (const ClashCase& c : kClashes) {
        SCOPED_TRACE(c.label);
        fs::remove_all(root / "in");
        fs::remove_all(root / "out");
        CopySample("Storm.jpg", root / "in" / "a.jpg");
        fs::create_hard_link(root / "in" / "a.jpg", root / "in" / "same.dat");
        CopySample("Garden.JPG", root / "in" / "b.jpeg");
        fs::create_hard_link(root / "in" / "b.jpeg", root / "in" / "b.dat");
        WriteText(root / "list.txt", "a.jpg\n");
        WriteText(root / "notes.txt", "the user's own notes\n");
        WriteText(root / "data.json", "{\"status\":\"converted\",\"path\":\"a.jpg\"}\n");
        fs::create_directories(root / "out");
        WriteText(root / "out" / "a.ICO", "an earlier report");
        fs::remove(root / "out" / "icon.dat");
        fs::create_hard_link(root / "out" / "a.ICO", root / "out" / "icon.dat");
        const std::string before = ReadText(root / c.kept);
        const CliResult result = RunCli(root, "--jobs 1 " + InTree(root, c.arguments));
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(CountOf(result.err, "\n"), 1u) << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_EQ(ReadText(root / c.kept), before);
        EXPECT_EQ(NamesOf(ReadTree(root / "out")), (std::vector<std::string>{"a.ICO", "icon.dat"}))
            << "an icon was written";
    }
    RemoveTree(root);
}

// Two runs into one report would tear each other's lines: the second is
// refused at once, and the first one's lines stay as they were.
TEST(CliReportClaimTest, ReportHeldByAnotherRun_RefusedAtOnceExitTwoLeftAsItWas) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "a.jpg");
    const fs::path report = root / "report.jsonl";
    WriteText(report, "{\"path\":\"a.jpg\",\"status\":\"converted\"}\n");
    FILE* held = std::fopen(report.string().c_str(), "ab");
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(LockStreamAlone(held));
    const std::string arguments = "--report " + Quoted(report) + " " + Quoted(root / "in") + " " + Quoted(root / "out");
    const CliResult result = RunCli(root, arguments);
    std::fclose(held);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(result.err, "tilemint-cli: " + report.string() + ": report in use by another run\n");
    EXPECT_EQ(ReadText(report), "{\"path\":\"a.jpg\",\"status\":\"converted\"}\n");
    EXPECT_FALSE(fs::exists(root / "out" / "a.ico"));
    // Once the other run has ended, the report is this run's.
    EXPECT_EQ(RunCli(root, arguments).exitCode, 0);
    EXPECT_EQ(ReadReport(report).count("a.jpg"), 1u);
    RemoveTree(root);
}

// What a report may replace: nothing, an empty file, or a report of an
// earlier run (of a dry run too, whose lines say "planned"); and what it
// writes to as it is, the null device.
TEST(CliReportClaimTest, ReportNewEmptyOrAnEarlierRunsReport_TakenAndWrittenAnew) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "a.jpg");
    const struct {
        const char* label;
        const char* before;  // null: no file
    } kCases[] = {
        {"a new file", nullptr},
        {"an empty file", ""},
        {"an earlier report", "{\"path\":\"old.jpg\",\"status\":\"failed\",\"reason\":\"cannot decode\"}\n"},
        {"a dry run's report", "{\"path\":\"a.jpg\",\"status\":\"converted\",\"planned\":true}\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const fs::path report = root / "report.jsonl";
        fs::remove(report);
        if (c.before != nullptr) WriteText(report, c.before);
        const CliResult result =
            RunCli(root, "--report " + Quoted(report) + " " + Quoted(root / "in") + " " + Quoted(root / "out"));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::map<std::string, nlohmann::json> objects = ReadReport(report);
        EXPECT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects.count("a.jpg"), 1u);
    }
    // The null device takes the lines, neither emptied nor locked.
    const CliResult nulled =
        RunCli(root, std::string("--report ") + kNullDevice + " " + Quoted(root / "in") + " " + Quoted(root / "out2"));
    EXPECT_EQ(nulled.exitCode, 0) << nulled.err;
    EXPECT_EQ(nulled.err, "");
    RemoveTree(root);
}

}  // namespace
