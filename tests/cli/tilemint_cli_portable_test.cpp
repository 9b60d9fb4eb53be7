// tilemint-cli on what only a case-sensitive file system with symbolic links
// can hold (links that lead back up the tree, a.jpg beside a.JPG), on JPEG
// files made with libjpeg, and driven by GNU parallel, as the README's recipe
// drives it over several hosts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_child.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

TEST(CliPortableTest, Tree_LinksUpTheTreeAndSharedIconNames_WalkedOnceEachReported) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    CopySample("Storm.jpg", in / "a" / "Storm.jpg");
    fs::create_directory_symlink("..", in / "a" / "up");   // to the root
    fs::create_directory_symlink(".", in / "a" / "self");  // to itself
    CopySample("Garden.JPG", in / "P.JPG");
    CopySample("nature/LadyBird.jpg", in / "P.jpg");

    const CliResult result = RunCli(root, "--jobs 4 " + Quoted(in) + " " + Quoted(root / "out"));
    EXPECT_EQ(result.exitCode, 1);
    // Which of the two the walk meets first is the file system's order.
    EXPECT_EQ(CountOf(result.err, ": same icon as P."), 1u) << result.err;
    for (const char* link : {"up", "self"}) {
        EXPECT_EQ(CountOf(result.err, "tilemint-cli: " + (in / "a" / link).string() + ": link loop\n"), 1u)
            << result.err;
    }
    EXPECT_EQ(CountOf(result.err, "tilemint-cli: "), 3u) << result.err;
    EXPECT_NE(result.out.find("converted 2, failed 3, skipped 0, "), std::string::npos) << result.out;
    const std::vector<std::string> icons = {"P.ico", "a/Storm.ico"};
    EXPECT_EQ(NamesOf(ReadTree(root / "out")), icons);
    RemoveTree(root);
}

TEST(CliPortableTest, ALinkWhereAnOutputFolderShouldBe_CannotWriteNothingOutsideOutChanges) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    const fs::path elsewhere = root / "elsewhere";
    for (const char* folder : {"a", "b"}) {
        fs::create_directories(in / folder);
        WriteBytes((in / folder / "photo.jpg").string(), MakeJpeg({}));
    }
    fs::create_directories(out);
    fs::create_directories(elsewhere);
    WriteText(elsewhere / "photo.ico", "a stranger's file");
    fs::create_directory_symlink(elsewhere, out / "a");
    // OUT itself may be a link: the user named it.
    fs::create_directory_symlink(out, root / "linked-out");

    const CliResult result = RunCli(root, "--jobs 2 " + Quoted(in) + " " + Quoted(root / "linked-out"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "tilemint-cli: " + (root / "linked-out" / "a" / "photo.ico").string() +
                              ": cannot write: output folder is a link\n");
    EXPECT_NE(result.out.find("converted 1, failed 1, skipped 0, "), std::string::npos) << result.out;
    EXPECT_EQ(ReadText(elsewhere / "photo.ico"), "a stranger's file");
    EXPECT_EQ(NamesOf(ReadTree(elsewhere)), std::vector<std::string>{"photo.ico"});
    EXPECT_TRUE(fs::is_regular_file(out / "b" / "photo.ico"));
    RemoveTree(root);
}

TEST(CliPortableTest, DiamondOfLinks_EachFolderConvertedOnceOtherRoutesSkipped) {
    // Folders 1 to 4 beside IN, each with a photo and two links to the next;
    // IN holds a link to the first. Every route would be 15 icons.
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    fs::create_directories(in);
    constexpr int kDepth = 4;
    for (int level = 1; level <= kDepth; ++level) {
        const fs::path folder = root / std::to_string(level);
        fs::create_directories(folder);
        WriteBytes((folder / "photo.jpg").string(), MakeJpeg({}));
        if (level == kDepth) continue;
        for (const char* link : {"a", "b"}) {
            fs::create_directory_symlink(fs::path("..") / std::to_string(level + 1), folder / link);
        }
    }
    fs::create_directory_symlink(root / "1", in / "top");

    const CliResult result = RunCli(root, Quoted(in) + " " + Quoted(root / "out"));

    // Skipped routes are no failure.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadTree(root / "out").size(), static_cast<size_t>(kDepth));
    EXPECT_EQ(CountOf(result.err, ": same folder as top"), static_cast<size_t>(kDepth - 1)) << result.err;
    EXPECT_EQ(CountOf(result.err, "tilemint-cli: "), static_cast<size_t>(kDepth - 1)) << result.err;
    EXPECT_NE(result.out.find("converted 4, failed 0, skipped 3, "), std::string::npos) << result.out;
    RemoveTree(root);
}

// ext4 keeps nanoseconds: times apart within one second differ.
TEST(CliPortableTest, Update_IconTimeApartWithinTheSameSecondOrAFolder_IsNotUpToDate) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    fs::create_directories(in);
    fs::create_directories(out / "folder.ico");  // where the icon of folder.jpg goes
    const auto second = std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::now()) -
                        std::chrono::seconds(100);
    const auto at = [&](int milliseconds) { return second + std::chrono::milliseconds(milliseconds); };
    // Of an icon's size: only such a file can be up to date.
    std::string earlier = "an earlier icon";
    earlier.resize(325638, ' ');
    const struct {
        const char* name;
        int pictureMs;
        int iconMs;
    } kFiles[] = {
        {"older", 800, 100},  // 0.7 s older, in the same second
        {"newer", 100, 900},
        {"same", 100, 100},
        {"folder", 100, 900},
    };
    for (const auto& file : kFiles) {
        const fs::path picture = in / (std::string(file.name) + ".jpg");
        const fs::path icon = out / (std::string(file.name) + ".ico");
        WriteBytes(picture.string(), MakeJpeg({}));
        if (!fs::exists(icon)) WriteText(icon, earlier);
        fs::last_write_time(picture, at(file.pictureMs));
        fs::last_write_time(icon, at(file.iconMs));
    }

    const CliResult result = RunCli(root, "--update " + Quoted(in) + " " + Quoted(out));

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(ReadText(out / "older.ico"), earlier);
    EXPECT_NE(ReadText(out / "newer.ico"), earlier);
    EXPECT_EQ(ReadText(out / "same.ico"), earlier);
    EXPECT_EQ(result.err, "tilemint-cli: " + (out / "folder.ico").string() + ": cannot write: is a directory\n");
    EXPECT_NE(result.out.find("converted 2, failed 1, skipped 1, "), std::string::npos) << result.out;
    RemoveTree(root);
}

// --update takes only this program's icon as it writes it for one: never a
// link at the icon's place, whatever it leads to (the link itself is
// replaced, its target kept), nor a file of another size; and a picture
// dated past 2262, which 64 bits of nanoseconds cannot hold, is converted
// once and then up to date.
TEST(CliPortableTest, Update_ALinkOrAFileOfAnotherSizeIsNoIcon_ATimePast2262ConvertsOnce) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    for (const char* name : {"linked", "short", "future"}) CopySample("Storm.jpg", in / (std::string(name) + ".jpg"));
    fs::create_directories(out);
    WriteText(root / "target.txt", "the link's target");
    fs::create_symlink(root / "target.txt", out / "linked.ico");
    WriteText(out / "short.ico", "another program's icon");
    // The picture's time on each: a comparison by the time alone says "up to date".
    for (const char* name : {"linked", "short"}) {
        fs::last_write_time(out / (std::string(name) + ".ico"), fs::last_write_time(in / (std::string(name) + ".jpg")));
    }
    struct timespec future[2] = {};
    future[0].tv_nsec = UTIME_OMIT;
    future[1].tv_sec = 16725225600;  // 2500-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, (in / "future.jpg").c_str(), future, 0), 0);

    const std::string arguments = "--update " + Quoted(in) + " " + Quoted(out);
    const CliResult first = RunCli(root, arguments);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("converted 3, failed 0, skipped 0, "), std::string::npos) << first.out;
    EXPECT_FALSE(fs::is_symlink(out / "linked.ico"));
    EXPECT_EQ(fs::file_size(out / "linked.ico"), 325638u);
    EXPECT_EQ(ReadText(root / "target.txt"), "the link's target");
    EXPECT_EQ(fs::file_size(out / "short.ico"), 325638u);
    struct stat icon {};
    ASSERT_EQ(stat((out / "future.ico").c_str(), &icon), 0);
    EXPECT_GE(icon.st_mtim.tv_sec, 9223372036) << "dated 2262, not wrapped round to 1901";
    const CliResult again = RunCli(root, arguments);
    EXPECT_NE(again.out.find("converted 0, failed 0, skipped 3, "), std::string::npos) << again.out;
    RemoveTree(root);
}

// The README's recipes, four shards side by side into one tree, leave the
// tree of one whole run and four reports that together name every file
// once: GNU parallel (Debian's, as the set-up installs it) with this machine
// as its one --sshlogin, and the command of the Kubernetes Indexed Job,
// whose JOB_COMPLETION_INDEX counts from 0.
TEST(CliPortableTest, ReadmeRecipes_FourShardsIntoOneTree_SameTreeAsOneRun) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    for (const char* copy : {"one", "two/deeper"}) {
        for (const char* sample : {"Storm.jpg", "Garden.JPG", "nature/LadyBird.jpg", "nature/flowers/FreshFlower.jpg"})
            CopySample(sample, in / copy / sample);
    }
    const CliResult whole = RunCli(root, Quoted(in) + " " + Quoted(root / "whole"));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::map<std::string, std::string> expected = ReadTree(root / "whole");
    ASSERT_EQ(expected.size(), 8u);

    const std::string cli = Quoted(TILEMINT_CLI_PATH);
    const std::string out = (root / "out").string();
    const std::string folders = Quoted(in) + " " + Quoted(out);
    // The container's command of the README's Job, for four completions.
    WriteText(root / "container.sh", "K=$((JOB_COMPLETION_INDEX + 1)); exec " + cli + " --quiet --shard $K/4 --report " +
                                         out + "/report-$K.jsonl " + folders + "\n");
    const struct {
        const char* label;
        std::string command;
    } kRecipes[] = {
        {"GNU parallel", "parallel --will-cite --halt now,fail=1 --sshlogin : --jobs 4 " + cli +
                             " --quiet --shard {}/4 --report " + out + "/report-{}.jsonl " + folders + " ::: 1 2 3 4"},
        {"Indexed Job", "parallel --will-cite --halt now,fail=1 --jobs 4 env JOB_COMPLETION_INDEX={} sh " +
                            Quoted(root / "container.sh") + " ::: 0 1 2 3"},
    };
    for (const auto& recipe : kRecipes) {
        SCOPED_TRACE(recipe.label);
        fs::remove_all(root / "out");
        ASSERT_EQ(ExitCodeOf(std::system(recipe.command.c_str())), 0) << recipe.command;
        std::map<std::string, std::string> tree = ReadTree(root / "out");
        std::string reports;
        for (const char* share : {"1", "2", "3", "4"}) {
            const auto report = tree.find(std::string("report-") + share + ".jsonl");
            ASSERT_NE(report, tree.end()) << share;
            reports += report->second;
            tree.erase(report);
        }
        EXPECT_TRUE(tree == expected);
        for (const auto& icon : expected) {
            const std::string picture = icon.first.substr(0, icon.first.size() - 4);
            EXPECT_EQ(CountOf(reports, "{\"path\":\"" + picture + "."), 1u) << icon.first << " in\n" << reports;
        }
        EXPECT_EQ(CountOf(reports, "\"status\":\"converted\""), expected.size()) << reports;
    }
    RemoveTree(root);
}

// The help off a terminal fits 80 columns, and each of its examples runs as
// it stands (its continued lines joined by the shell) in a folder that holds
// the names it uses, with the program on PATH as an installed one is.
// What fails the run itself, not a picture of one share, every share says:
// each run of a split stops at an output it cannot write.
TEST(CliPortableTest, Shards_AnOutputThatCannotBeWritten_EveryShareSaysSo) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "Storm.jpg");
    WriteText(root / "file", "");
    for (const char* share : {"1/3", "2/3", "3/3"}) {
        SCOPED_TRACE(share);
        const CliResult result =
            RunCli(root, std::string("--shard ") + share + " " + Quoted(root / "in") + " " + Quoted(root / "file" / "out"));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(CountOf(result.err, ": cannot write: "), 1u) << result.err;
    }
    RemoveTree(root);
}

TEST(CliPortableTest, Help_FitsEightyColumnsEveryExampleRuns) {
    const fs::path root = FreshTree();
    const CliResult help = RunCli(root, "--help");
    ASSERT_EQ(help.exitCode, 0);
    std::istringstream lines(help.out.substr(help.out.find("\nExamples:\n")));
    std::vector<std::string> commands;
    bool continued = false;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        if (line.compare(0, 4, "    ") != 0) continue;
        if (!continued) commands.emplace_back();
        commands.back() += line + "\n";
        continued = line.size() >= 2 && line.compare(line.size() - 2, 2, " \\") == 0;
    }
    ASSERT_EQ(commands.size(), 4u) << help.out;
    CopySample("Storm.jpg", root / "photo.jpg");
    CopySample("Garden.JPG", root / "Photos" / "Garden.JPG");
    CopySample("nature/LadyBird.jpg", root / "Photos" / "nature" / "LadyBird.jpg");
    const std::string path = "PATH=" + Quoted(fs::path(TILEMINT_CLI_PATH).parent_path()) + ":\"$PATH\" ";
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        WriteText(root / "example.sh", command);
        const std::string run = "cd " + Quoted(root) + " && " + path + "sh example.sh > /dev/null 2>&1";
        EXPECT_EQ(ExitCodeOf(std::system(run.c_str())), 0);
    }
    EXPECT_EQ(NamesOf(ReadTree(root / "Icons")), (std::vector<std::string>{"Garden.ico", "nature/LadyBird.ico"}));
    EXPECT_EQ(ReadText(root / "photo.ico").size(), 325638u);
    EXPECT_EQ(ReadTree(root / "Photos").size(), 2u) << "the photos as they were";
    EXPECT_FALSE(ReadText(root / "report.jsonl").empty());
    RemoveTree(root);
}

TEST(CliPortableTest, NamesWithControlBytes_AreQuotedOneLineEach) {
    const fs::path root = FreshTree();
    // A line end, ESC [ and the one-character CSI U+009B.
    const std::string name = "two\nlines \x1B[2Jclear \xC2\x9B" "2Jclear";
    CopySample("Storm.jpg", root / "in" / (name + ".jpg"));
    WriteText(root / "in" / (name + " bad.jpg"), "not a picture");
    const CliResult result = RunCli(root, Quoted(root / "in") + " " + Quoted(root / "out"));
    EXPECT_EQ(result.exitCode, 1);
    const std::string quoted = "\"" + (root / "in").string() + "/two\\nlines \\033[2Jclear \\302\\2332Jclear";
    EXPECT_EQ(result.err,
              "tilemint-cli: " + quoted + " bad.jpg\": cannot decode: Not a JPEG file: starts with 0x6e 0x6f\n");
    EXPECT_NE(result.out.find("] " + quoted + ".jpg\"\n"), std::string::npos) << result.out;
    for (const char* control : {"\x1B", "\xC2\x9B"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(control)));
        EXPECT_EQ(result.out.find(control), std::string::npos) << "no escape reaches the terminal";
        EXPECT_EQ(result.err.find(control), std::string::npos);
    }
    RemoveTree(root);
}

TEST(CliPortableTest, KeepOrientation_LeavesTheTurnedPictureAsStored) {
    const fs::path root = FreshTree();
    fs::create_directories(root / "in");
    JpegRecipe recipe;  // wide and asymmetric: turning it shows in every image
    recipe.width = 96;
    recipe.height = 64;
    recipe.orientation = 6;
    WriteBytes((root / "in" / "turned.jpg").string(), MakeJpeg(recipe));
    recipe.orientation = 1;
    WriteBytes((root / "in" / "stored.jpg").string(), MakeJpeg(recipe));

    const CliResult upright = RunCli(root, Quoted(root / "in") + " " + Quoted(root / "upright"));
    const CliResult kept = RunCli(root, "--keep-orientation " + Quoted(root / "in") + " " + Quoted(root / "kept"));
    EXPECT_EQ(upright.exitCode, 0) << upright.err;
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    const std::string stored = ReadText(root / "upright" / "stored.ico");
    EXPECT_FALSE(ReadText(root / "upright" / "turned.ico") == stored);
    EXPECT_TRUE(ReadText(root / "kept" / "turned.ico") == stored);
    RemoveTree(root);
}

// A photo 176 bytes below IN, its icon under an OUT of 200 bytes: past the
// Windows build's 259 bytes, well within Linux's 4096.
TEST(CliPortableTest, PathsAsLongAsLinuxAllows_Convert) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const std::string below = LongRelativeFolder(176 - strlen("/Storm.jpg")) + "/Storm.jpg";
    CopySample("Storm.jpg", in / below);
    const fs::path out = root / LongRelativeFolder(200 - root.string().size() - 1);
    ASSERT_EQ(out.string().size(), 200u);
    const fs::path report = root / "report.jsonl";

    const CliResult result = RunCli(root, "--report " + Quoted(report) + " " + Quoted(in) + " " + Quoted(out));

    EXPECT_EQ(result.exitCode, 0) << result.err;
    const fs::path icon = out / fs::path(below).replace_extension(".ico");
    EXPECT_EQ(icon.string().size(), 200u + 1 + 176);
    EXPECT_EQ(ReadText(icon).size(), 325638u);
    const std::map<std::string, nlohmann::json> objects = ReadReport(report);
    ASSERT_EQ(objects.count(below), 1u);
    EXPECT_EQ(objects.at(below).value("status", ""), "converted");
    RemoveTree(root);
}

}  // namespace
