// tilemint-cli end to end: the built program run as a child process on trees
// made here, judged by its exit code, its stderr and the files it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/selection.h"
#include "platform/files.h"
#include "platform/jpeg_markers.h"
#include "platform/paths.h"
#include "tests/support/cli_child.h"
#include "tests/support/scan_bombs.h"
#include "tilemint_version.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;
using namespace std::string_literals;

constexpr size_t kIconBytes = 325638;  // every icon, whatever the picture

// Good and bad pictures on two levels, a folder named like a picture, and a
// .jpeg file, which the walk does not take.
struct TreeFile {
    const char* path;
    const char* sample;  // null: the bad content below
    const char* badContent;
};
const TreeFile kTree[] = {
    {"Storm.jpg", "Storm.jpg", nullptr},
    {"a/LadyBird.jpg", "nature/LadyBird.jpg", nullptr},
    {"a/b/Garden.JPG", "Garden.JPG", nullptr},
    {"x.jpg/Fresh.jpg", "nature/flowers/FreshFlower.jpg", nullptr},
    {"a/b/Yellow.jpeg", "nature/flowers/YellowFlower.jpg", nullptr},
    {"text.jpg", nullptr, "not a picture\n"},
    {"a/b/empty.jpg", nullptr, ""},
    {"a/truncated.jpg", nullptr, nullptr},  // the first 2000 bytes of a photo
};
const std::vector<std::string> kTreeIcons = {"Storm.ico", "a/LadyBird.ico", "a/b/Garden.ico", "x.jpg/Fresh.ico"};
const char* const kTreeBadFiles[] = {"text.jpg", "a/b/empty.jpg", "a/truncated.jpg"};

void MakeTree(const fs::path& in) {
    for (const TreeFile& file : kTree) {
        const fs::path path = in / fs::path(file.path).make_preferred();
        if (file.sample) {
            CopySample(file.sample, path);
        } else {
            fs::create_directories(path.parent_path());
            const std::string photo = ReadText(fs::path(TILEMINT_SOURCE_DIR) / "samples" / "Storm.jpg");
            WriteText(path, file.badContent ? file.badContent : photo.substr(0, 2000));
        }
    }
}

// The files of kTree as one job hands them out: by size, largest first, but
// every third a sample from across the sizes left. By size they are LadyBird,
// Garden, Fresh, Storm, truncated, text, empty; the first sample is the one
// at 0.618 of the five left (text), the second at 0.236 of the three from
// truncated on (truncated itself).
std::vector<std::string> LargestFirst(const fs::path& in) {
    const char* const kBySize[] = {"a/LadyBird.jpg", "a/b/Garden.JPG", "text.jpg",     "x.jpg/Fresh.jpg",
                                   "Storm.jpg",      "a/truncated.jpg", "a/b/empty.jpg"};
    std::vector<std::string> paths;
    for (const char* file : kBySize) paths.push_back((in / fs::path(file).make_preferred()).string());
    return paths;
}

// The paths of the "[n/total] path" lines, in the order they were printed.
std::vector<std::string> ReportedPaths(const std::string& out) {
    std::vector<std::string> paths;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find("] ");
        if (!line.empty() && line[0] == '[' && start != std::string::npos) paths.push_back(line.substr(start + 2));
    }
    return paths;
}

// The report names every picture once by its path with '/', in both builds.
TEST(CliTest, Tree_GoodAndBadFiles_MirrorsGoodIconsNamesEachBadFileSameBytesForAnyJobsLargestFirstReportsEach) {
    const fs::path root = FreshTree();
    MakeTree(root / "in");
    std::vector<std::map<std::string, std::string>> trees;
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        const fs::path out = root / (std::string("out") + jobs);
        const fs::path report = root / (std::string("report") + jobs + ".jsonl");
        const CliResult result = RunCli(root, std::string("--jobs ") + jobs + " --report " + Quoted(report) + " " +
                                                  Quoted(root / "in") + " " + Quoted(out));
        EXPECT_EQ(result.exitCode, 1);
        const std::map<std::string, nlohmann::json> objects = ReadReport(report);
        EXPECT_EQ(objects.size(), kTreeIcons.size() + std::size(kTreeBadFiles));
        for (const TreeFile& file : kTree) {
            if (std::string(file.path).find(".jpeg") != std::string::npos) continue;
            const auto found = objects.find(file.path);
            ASSERT_NE(found, objects.end()) << file.path;
            EXPECT_EQ(found->second.value("status", ""), file.sample != nullptr ? "converted" : "failed") << file.path;
        }
        for (const char* bad : kTreeBadFiles) {
            const fs::path badPath = root / "in" / fs::path(bad).make_preferred();
            // With the decoder's words for why, which are each backend's.
            EXPECT_NE(result.err.find("tilemint-cli: " + badPath.string() + ": cannot decode: "), std::string::npos)
                << result.err;
        }
        EXPECT_NE(result.out.find("converted 4, failed 3, skipped 0, "), std::string::npos) << result.out;
        if (std::string(jobs) == "1") {
            EXPECT_EQ(ReportedPaths(result.out), LargestFirst(root / "in"));
        }
        trees.push_back(ReadTree(out));
        EXPECT_EQ(NamesOf(trees.back()), kTreeIcons);
        for (const auto& icon : trees.back()) EXPECT_EQ(icon.second.size(), kIconBytes) << icon.first;
    }
    EXPECT_TRUE(trees[0] == trees[1]) << "--jobs 1 and --jobs 8 wrote different bytes";
    RemoveTree(root);
}

// Each usage error is one line naming the program and one pointing to
// --help, as GNU tools write them; nothing is written.
struct UsageErrorCase {
    const char* arguments;  // run inside the test's tree, which holds the folder "in" and the file "p.jpg"
    const char* line;       // the first line of stderr, after "tilemint-cli: "
};
const UsageErrorCase kUsageErrorCases[] = {
    {"", "missing IN and OUT"},
    {"in", "missing OUT after 'in'"},
    {"--jobs 0 in out", "--jobs: '0' is not a count from 1 to 256"},
    {"-j x in out", "--jobs: 'x' is not a count from 1 to 256"},
    {"in out --jobs", "option '--jobs' needs a value"},
    {"--crop --shrink in out", "--crop excludes --shrink"},
    {"--null in out", "--null requires --files-from"},
    {"--fast in out", "unrecognized option '--fast'"},
    {"--update=yes in out", "option '--update' doesn't allow an argument"},
    {"-x in out", "unrecognized option '-x'"},
    {"-n- --null in out", "invalid option -- '-'"},
    {"in out more", "extra operand 'more'"},
    {"--shard 5/4 in out", "--shard: '5/4' is not K/N with 1 <= K <= N"},
    {"--memory-budget 2GB in out", "--memory-budget: '2GB' is not a size such as 512M or 2G"},
    // An unset variable in a script: not the current folder.
    {"\"\" out", "IN: an empty path"},
    {"in \"\"", "OUT: an empty path"},
    {"--files-from \"\" in out", "--files-from: an empty path"},
    {"--report \"\" in out", "--report: an empty path"},
    {"--shard 1/2 p.jpg out", "p.jpg: --shard, --files-from and --delete take a folder"},
    {"--delete p.jpg out", "p.jpg: --shard, --files-from and --delete take a folder"},
    // A list does not say what is gone.
    {"--delete --files-from list.txt in out", "--files-from excludes --delete"},
};

struct UsageCase {
    const char* label;
    const char* arguments;  // as above
    int exitCode;
    bool onStdout;  // where the text is looked for: stdout, else stderr
    const char* text;
};
const UsageCase kUsageCases[] = {
    {"missing input", "missing out", 2, false, "missing: no such file or folder"},
    {"version", "--version", 0, true, "tilemint-cli " TILEMINT_VERSION "\n"},
    {"version, short", "-V", 0, true, "tilemint-cli " TILEMINT_VERSION "\n"},
    {"help", "--help", 0, true, "--update"},
    {"help names the report", "-h", 0, true, "--report FILE"},
    {"a report that cannot be made", "--report in in out", 2, false, "tilemint-cli: in: cannot write: "},
};

TEST(CliTest, Usage_BadArgumentsOrMissingInputExitTwo_HelpAndVersionZero_NothingWritten) {
    const fs::path root = FreshTree();
    fs::create_directories(root / "in");
    WriteText(root / "p.jpg", "");
    // The arguments name the tree's folders relatively.
    const fs::path testFolder = fs::current_path();
    fs::current_path(root);
    for (const UsageErrorCase& c : kUsageErrorCases) {
        SCOPED_TRACE(c.arguments);
        const CliResult result = RunCli(root, c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "tilemint-cli: "s + c.line + "\nTry 'tilemint-cli --help'.\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(root / "out"));
    }
    for (const UsageCase& c : kUsageCases) {
        SCOPED_TRACE(c.label);
        const CliResult result = RunCli(root, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE((c.onStdout ? result.out : result.err).find(c.text), std::string::npos) << result.out << result.err;
        EXPECT_FALSE(fs::exists(root / "out"));
    }
    fs::current_path(testFolder);
    RemoveTree(root);
}

// Every picture would fail alike: the one line names OUT, before any decode
// (the broken picture would say "cannot decode").
TEST(CliTest, OutputThatCannotTakeAnIcon_OneLineExitTwoNoPictureTried) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "a.jpg");
    WriteText(root / "in" / "broken.jpg", "not a picture");
    WriteText(root / "a-file", "no folder");
    const struct {
        const char* label;
        fs::path output;
        fs::path input;
    } kCases[] = {
        {"OUT a file", root / "a-file", root / "in"},
        {"OUT below a file", root / "a-file" / "sub", root / "in"},
        {"the icon's folder a file", root / "a-file" / "a.ico", root / "in" / "a.jpg"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const CliResult result = RunCli(root, Quoted(c.input) + " " + Quoted(c.output));
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(CountOf(result.err, "\n"), 1u) << result.err;
        EXPECT_NE(result.err.find(": cannot write: "), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("cannot decode"), std::string::npos) << result.err;
    }
    EXPECT_EQ(ReadText(root / "a-file"), "no folder");
    RemoveTree(root);
}

// One picture's icon lands in the folder its path names, whichever separator
// the path is written with (Windows takes '/' as well as the backslash).
TEST(CliTest, OnePicture_TheIconLandsWhereItsPathSaysWithEitherSeparator) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "a.jpg");
    const fs::path kIcons[] = {root / "out" / "native.ico", fs::path((root / "out").generic_string() + "/generic.ico")};
    for (const fs::path& icon : kIcons) {
        SCOPED_TRACE(icon.string());
        const CliResult result = RunCli(root, Quoted(root / "in" / "a.jpg") + " " + Quoted(icon));
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    EXPECT_EQ(NamesOf(ReadTree(root / "out")), (std::vector<std::string>{"generic.ico", "native.ico"}));
    RemoveTree(root);
}

// Both builds' decodes reserve from the budget, which the option sets.
TEST(CliTest, MemoryBudget_APictureLargerThanTheBudgetDecodesAlone) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "Storm.jpg");
    const CliResult run = RunCli(root, "--memory-budget 1 " + Quoted(root / "in") + " " + Quoted(root / "out"));
    const CliResult help = RunCli(root, "--help");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(NamesOf(ReadTree(root / "out")), std::vector<std::string>{"Storm.ico"});
    EXPECT_NE(help.out.find("--memory-budget SIZE"), std::string::npos) << help.out;
    RemoveTree(root);
}

// Both builds decode through the decode policy: a picture past the pixel
// limit and one past the scan limit are refused for what they are, and the
// good picture beside them is converted.
TEST(CliTest, PolicyLimits_TooManyPixelsAndTooManyScansRefused_TheGoodPictureConverts) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "Storm.jpg");
    const std::vector<uint8_t> scans = MakeRepeatedScans(64, 48, kMaxScans + 1);
    const std::vector<uint8_t> huge = MakeRepeatedScans(20000, 10001, 1);  // a row past the pixel limit
    WriteText(root / "in" / "scans.jpg", std::string(scans.begin(), scans.end()));
    WriteText(root / "in" / "huge.jpg", std::string(huge.begin(), huge.end()));
    const CliResult result = RunCli(root, Quoted(root / "in") + " " + Quoted(root / "out"));
    EXPECT_EQ(result.exitCode, 1);
    for (const char* refusal : {"scans.jpg: too many scans\n", "huge.jpg: picture too large\n"}) {
        const std::string line = "tilemint-cli: " + (root / "in").string() + kPathSeparator + refusal;
        EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
    }
    EXPECT_EQ(NamesOf(ReadTree(root / "out")), std::vector<std::string>{"Storm.ico"});
    RemoveTree(root);
}

// An icon stamped newer than its picture is left alone, whatever it holds;
// an older one and a missing one are made again.
// Each icon has its picture's time, and --update converts whenever the two
// differ: an older picture restored over a newer one, a touched picture, an
// icon of an earlier version (newer than its picture) once, a missing icon.
TEST(CliTest, Update_SkipsIconsWithThePictureTimeConvertsWhenTheTimesDiffer) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    for (const char* name : {"kept.jpg", "restored.jpg", "touched.jpg", "earlier.jpg", "missing.jpg"}) {
        CopySample("Storm.jpg", in / name);
    }
    // Times as the program reads them, to the file system's step: the C
    // library of the Windows build sets whole seconds only.
    const auto timeOf = [](const fs::path& path) { return FileModifiedNanoseconds(path.string().c_str()); };
    const auto setTime = [](const fs::path& path, int64_t time) {
        ASSERT_TRUE(SetFileModifiedNanoseconds(path.string().c_str(), time));
    };
    constexpr int64_t kHour = 3600LL * 1000000000;
    const std::string arguments = "--update " + Quoted(in) + " " + Quoted(out);
    const CliResult first = RunCli(root, arguments);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string stormIcon = ReadText(out / "kept.ico");
    ASSERT_EQ(stormIcon.size(), kIconBytes);

    EXPECT_EQ(timeOf(out / "kept.ico"), timeOf(in / "kept.jpg"));
    // Of an icon's size, as only such a file can be up to date.
    std::string kept = "kept";
    kept.resize(kIconBytes, ' ');
    WriteText(out / "kept.ico", kept);
    setTime(out / "kept.ico", timeOf(in / "kept.jpg"));
    const int64_t restoredTime = timeOf(in / "restored.jpg") - 24 * 365 * kHour;
    CopySample("Garden.JPG", in / "restored.jpg");  // cp -p from last year's backup
    setTime(in / "restored.jpg", restoredTime);
    setTime(in / "touched.jpg", timeOf(in / "touched.jpg") + kHour);
    WriteText(out / "earlier.ico", "an earlier version's");
    setTime(out / "earlier.ico", timeOf(in / "earlier.jpg") + kHour);
    fs::remove(out / "missing.ico");

    const CliResult result = RunCli(root, arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("converted 4, failed 0, skipped 1, "), std::string::npos) << result.out;
    EXPECT_TRUE(ReadText(out / "kept.ico") == kept);
    const std::string gardenIcon = ReadText(out / "restored.ico");
    EXPECT_EQ(gardenIcon.size(), kIconBytes);
    EXPECT_FALSE(gardenIcon == stormIcon) << "the restored picture's old icon stayed";
    EXPECT_EQ(timeOf(out / "restored.ico"), restoredTime);
    for (const char* icon : {"touched.ico", "earlier.ico", "missing.ico"}) {
        EXPECT_TRUE(ReadText(out / icon) == stormIcon) << icon;
    }

    const CliResult again = RunCli(root, arguments);
    EXPECT_NE(again.out.find("converted 0, failed 0, skipped 5, "), std::string::npos) << again.out;
    RemoveTree(root);
}

struct SingleFileCase {
    const char* label;
    const char* mode;    // "" or "--shrink"
    const char* output;  // OUT, below the test's tree
    const char* icon;    // where the icon must be
};
const SingleFileCase kSingleFileCases[] = {
    {"named icon, folders made", "", "deep/er/one.ico", "deep/er/one.ico"},
    {"named icon, upper case", "", "ONE.ICO", "ONE.ICO"},
    {"folder", "", "folder", "folder/Storm.ico"},
    {"named icon, shrink", "--shrink", "shrunk.ico", "shrunk.ico"},
};

TEST(CliTest, SingleFile_OutputNamesIconOrFolder_CropByDefault) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "Storm.jpg");
    std::map<std::string, std::string> iconByMode;
    for (const SingleFileCase& c : kSingleFileCases) {
        SCOPED_TRACE(c.label);
        const fs::path out = root / "out" / fs::path(c.output).make_preferred();
        const CliResult result =
            RunCli(root, std::string(c.mode) + " " + Quoted(root / "in" / "Storm.jpg") + " " + Quoted(out));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string icon = ReadText(root / "out" / fs::path(c.icon).make_preferred());
        EXPECT_EQ(icon.size(), kIconBytes);
        const auto [first, isNew] = iconByMode.emplace(c.mode, icon);
        EXPECT_TRUE(first->second == icon) << "one mode, one icon";
    }
    EXPECT_EQ(ReadTree(root / "out").size(), std::size(kSingleFileCases));
    EXPECT_FALSE(iconByMode[""] == iconByMode["--shrink"]);
    RemoveTree(root);
}

// Every share of a split writes its own files and no other, and together
// they write what one whole run writes; a whole run with --update then
// finishes what a lost share left.
TEST(CliTest, Shard_SharesTogetherConvertEveryFileOnceSameBytesAsOneRun) {
    const fs::path root = FreshTree();
    MakeTree(root / "in");
    const std::string in = Quoted(root / "in");
    RunCli(root, in + " " + Quoted(root / "whole"));
    const std::map<std::string, std::string> whole = ReadTree(root / "whole");
    ASSERT_EQ(NamesOf(whole), kTreeIcons);

    std::map<std::string, std::string> together;
    for (const char* share : {"1", "2", "3"}) {
        SCOPED_TRACE(share);
        const fs::path out = root / (std::string("share") + share);
        RunCli(root, std::string("--shard ") + share + "/3 " + in + " " + Quoted(out));
        const std::map<std::string, std::string> icons = ReadTree(out);
        EXPECT_FALSE(icons.empty()) << "each share of this tree holds a picture";
        for (const auto& icon : icons) EXPECT_TRUE(together.insert(icon).second) << icon.first << " twice";
    }
    EXPECT_TRUE(together == whole) << "the shares wrote other bytes than one run";

    const fs::path lost = root / "lost";
    for (const char* share : {"1/3", "3/3"}) RunCli(root, std::string("--shard ") + share + " " + in + " " + Quoted(lost));
    const CliResult finish = RunCli(root, "--update " + in + " " + Quoted(lost));
    EXPECT_NE(finish.out.find("converted 2, failed 3, skipped 2, "), std::string::npos) << finish.out;
    EXPECT_TRUE(ReadTree(lost) == whole);
    RemoveTree(root);
}

// The lines of text, sorted.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A share asks about another share's entry of a list only where the two
// give one icon, and there it must: a.JPG, there, takes the icon from a.jpg
// in whichever share a.jpg falls, and c.JPG, missing, takes nothing from
// c.jpg. The shares together say and write what one run over the list says
// and writes.
TEST(CliTest, FilesFrom_SharesTogetherSayWhatOneRunSays) {
    const fs::path root = FreshTree();
    for (const char* name : {"a.JPG", "a.jpg", "c.jpg", "d.jpg"}) CopySample("Storm.jpg", root / "in" / name);
    WriteText(root / "list.txt", "a.JPG\na.jpg\nc.JPG\nc.jpg\nmissing.jpg\nd.jpg\n");
    const std::string in = Quoted(root / "in");
    const std::string list = " --files-from " + Quoted(root / "list.txt");
    // Shares enough to part each pair.
    int shares = 2;
    while (ShareOf("", "a.JPG", shares) == ShareOf("", "a.jpg", shares) ||
           ShareOf("", "c.JPG", shares) == ShareOf("", "c.jpg", shares)) {
        ++shares;
    }
    const CliResult whole = RunCli(root, in + " " + Quoted(root / "whole") + list);
    std::string together;
    for (int share = 1; share <= shares; ++share) {
        SCOPED_TRACE(share);
        const std::string shard = " --shard " + std::to_string(share) + "/" + std::to_string(shares);
        together += RunCli(root, in + " " + Quoted(root / "shares") + list + shard).err;
    }
    EXPECT_EQ(SortedLines(together), SortedLines(whole.err));
    EXPECT_TRUE(ReadTree(root / "shares") == ReadTree(root / "whole"));
    EXPECT_EQ(NamesOf(ReadTree(root / "whole")), (std::vector<std::string>{"a.ico", "c.ico", "d.ico"}));
    RemoveTree(root);
}

// A list converts its files and no other: from a file, one path a line (as
// written on Windows too, and as find writes them, "./" first), or from
// standard input ending in NUL. An entry outside IN, missing or a folder is
// reported, and so is a line that holds NUL bytes (once, whatever it holds)
// or runs on far past the path limit (named by its first bytes only); the
// entries after it are taken.
TEST(CliTest, FilesFrom_ConvertsExactlyTheListedFilesReportsEachBadEntryOnce) {
    const fs::path root = FreshTree();
    MakeTree(root / "in");
    const std::string in = Quoted(root / "in");
    WriteText(root / "lines.txt", "./Storm.jpg\r\na/b/Garden.JPG\n\n../outside.jpg\nmissing.jpg\nx.jpg");
    // As Notepad saves UTF-8, with a byte order mark first.
    WriteText(root / "marked.txt", "\xEF\xBB\xBFStorm.jpg\r\na/b/Garden.JPG\r\n");
    // As Windows PowerShell 5 redirects: UTF-16, little-endian, its mark first.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("Storm.jpg\r\na/b/Garden.JPG\r\n")) utf16 += std::string{c, '\0'};
    WriteText(root / "utf-16.txt", utf16);
    WriteText(root / "entries0.txt", std::string("a/LadyBird.jpg\0x.jpg/Fresh.jpg\0", 31));
    WriteText(root / "nul-in-line.txt", "Storm.jpg\n./a/LadyBird.jpg\0./x.jpg/Fresh.jpg\0\na/b/Garden.JPG\n"s);
    const std::string longStart(kMaxPath, 'a');  // as much as a list keeps of an entry
    WriteText(root / "long-line.txt", longStart + std::string(1 << 20, 'a') + "\nStorm.jpg\n");
    // Taken by their text normalised; one file named again is converted once.
    WriteText(root / "twice.txt", "Storm.jpg\na/../Storm.jpg\n./Storm.jpg\na/b/../b/Garden.JPG\na/../../Storm.jpg\n");
    const std::string listedTwice = "tilemint-cli: " + (root / "in" / "Storm.jpg").string() + ": listed twice\n";
    const struct {
        const char* label;
        std::string source;  // the list's options and redirection
        int exitCode;
        std::vector<std::string> icons;
        std::vector<std::string> errors;
    } kCases[] = {
        {"lines", "--files-from " + Quoted(root / "lines.txt"), 1, {"Storm.ico", "a/b/Garden.ico"},
         {"tilemint-cli: ../outside.jpg: not a relative path inside IN\n",
          "tilemint-cli: " + (root / "in" / "missing.jpg").string() + ": no such file\n",
          "tilemint-cli: " + (root / "in" / "x.jpg").string() + ": not a regular file\n"}},
        {"byte-order-mark", "--files-from " + Quoted(root / "marked.txt"), 0, {"Storm.ico", "a/b/Garden.ico"}, {}},
        {"utf-16", "--files-from " + Quoted(root / "utf-16.txt"), 0, {"Storm.ico", "a/b/Garden.ico"}, {}},
        {"stdin-nul", "--files-from - --null < " + Quoted(root / "entries0.txt"), 0, {"a/LadyBird.ico", "x.jpg/Fresh.ico"},
         {}},
        {"nul-in-line", "--files-from " + Quoted(root / "nul-in-line.txt"), 1, {"Storm.ico", "a/b/Garden.ico"},
         {"tilemint-cli: ./a/LadyBird.jpg: holds a NUL byte; use --null\n"}},
        {"long-line", "--files-from - < " + Quoted(root / "long-line.txt"), 1, {"Storm.ico"},
         {"tilemint-cli: " + longStart + ": path too long\n"}},
        {"twice", "--files-from " + Quoted(root / "twice.txt"), 1, {"Storm.ico", "a/b/Garden.ico"},
         {listedTwice, listedTwice, "tilemint-cli: a/../../Storm.jpg: not a relative path inside IN\n"}},
        // A file passed over is no error: --quiet leaves its lines out.
        {"twice-quiet", "--quiet --files-from " + Quoted(root / "twice.txt"), 1, {"Storm.ico", "a/b/Garden.ico"},
         {"tilemint-cli: a/../../Storm.jpg: not a relative path inside IN\n"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const fs::path out = root / c.label;
        const CliResult result = RunCli(root, in + " " + Quoted(out) + " " + c.source);
        // Cut: a line that names a whole endless entry would fill the log.
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.substr(0, 1000);
        for (const std::string& error : c.errors) {
            EXPECT_NE(result.err.find(error), std::string::npos) << result.err.substr(0, 1000);
        }
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), static_cast<std::ptrdiff_t>(c.errors.size()));
        std::vector<std::string> expected = c.icons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(NamesOf(ReadTree(out)), expected);
    }
    RemoveTree(root);
}

// What a NAS, a desktop's trash and a Mac's copies leave in a library: none
// of it a photo (each would fail to decode), all of it walked by default.
TEST(CliTest, Exclude_PassesOverMatchingFilesAndFoldersWalkAndListAlike) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    CopySample("Garden.JPG", in / "Garden.JPG");
    CopySample("Storm.jpg", in / "keep" / "Storm.jpg");
    for (const char* clutter : {"@eaDir/Storm.jpg", "keep/@eaDir/SYNOPHOTO_THUMB_M.jpg", ".Trash-1000/files/a.jpg",
                                "keep/._Storm.jpg", ".hidden/a.jpg"}) {
        fs::create_directories((in / fs::path(clutter).make_preferred()).parent_path());
        WriteText(in / fs::path(clutter).make_preferred(), "not a photo");
    }
    WriteText(root / "list.txt", "@eaDir/Storm.jpg\nkeep/Storm.jpg\nkeep/._Storm.jpg\n");
    const std::string excludes = "--exclude @eaDir --exclude \".Trash-*\" --exclude \"._*\" --exclude \".*/\"";
    const struct {
        const char* label;
        std::string options;
        int exitCode;
        std::vector<std::string> icons;
        const char* summary;
    } kCases[] = {
        {"walk", excludes, 0, {"Garden.ico", "keep/Storm.ico"}, "converted 2, failed 0, skipped 0, "},
        {"nothing by default", "", 1, {"Garden.ico", "keep/Storm.ico"}, "converted 2, failed 5, skipped 0, "},
        {"at any depth", "--exclude \"**/@eaDir\"", 1, {"Garden.ico", "keep/Storm.ico"},
         "converted 2, failed 3, skipped 0, "},
        {"list", excludes + " --files-from " + Quoted(root / "list.txt"), 0, {"keep/Storm.ico"},
         "converted 1, failed 0, skipped 0, "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const fs::path out = root / c.label;
        const CliResult result = RunCli(root, c.options + " " + Quoted(in) + " " + Quoted(out));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.out.find(c.summary), std::string::npos) << result.out;
        EXPECT_EQ(NamesOf(ReadTree(out)), c.icons);
    }
    RemoveTree(root);
}

// A file passed over before the run is one the run handled: the progress
// counts it, and its report line has its size and names the other picture
// as path names it. (In the Windows build both names are one file.)
TEST(CliTest, PassedOverFiles_CountedInTheProgressReportedWithTheirBytesRelativeToIn) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    CopySample("Storm.jpg", in / "a" / "Storm.jpg");
    CopySample("Storm.jpg", in / "a" / "Storm.JPG");
    WriteText(root / "list.txt", "a/Storm.jpg\n./a/Storm.jpg\na/Storm.JPG\n");
    const fs::path report = root / "report.jsonl";
    const CliResult result = RunCli(root, "--files-from " + Quoted(root / "list.txt") + " --report " + Quoted(report) +
                                              " " + Quoted(in) + " " + Quoted(root / "out"));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(ReportedPaths(result.out), std::vector<std::string>{(in / "a" / "Storm.jpg").string()});
    EXPECT_NE(result.out.find("[3/3] "), std::string::npos) << result.out;
    const std::string text = ReadText(report);
    const auto photoBytes = static_cast<int64_t>(fs::file_size(in / "a" / "Storm.jpg"));
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const nlohmann::json object = nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
        EXPECT_EQ(object.value("bytes", int64_t{-1}), photoBytes) << object.dump();
        lines.push_back(object.value("path", "") + " " + object.value("status", "") + " " +
                        object.value("reason", "") + " " + object.value("detail", ""));
    }
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {"a/Storm.JPG failed same icon as a/Storm.jpg",
                                               "a/Storm.jpg converted  ", "a/Storm.jpg skipped listed twice "};
    EXPECT_EQ(lines, expected) << text;
    RemoveTree(root);
}

}  // namespace
