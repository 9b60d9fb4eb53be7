// tilemint-cli --delete end to end: the icons of pictures gone from IN go,
// with the folders that leaves empty which IN does not have; every other
// file stays, a foreign .ico of the icon's very size among them. Each share
// removes its own; a list is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/selection.h"
#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

// The pictures and, after the first run, what becomes of them.
struct Picture {
    const char* path;
    const char* sample;
    bool gone;  // removed from IN after the first run
};
const Picture kPictures[] = {
    {"keep.jpg", "Storm.jpg", false},
    {"a/stays.jpg", "nature/LadyBird.jpg", false},
    {"a/gone.jpg", "Garden.JPG", true},
    {"b/gone.jpg", "nature/flowers/FreshFlower.jpg", true},  // and b with it
    {"c/gone1.jpg", "nature/flowers/YellowFlower.jpg", true},
    {"c/gone2.jpg", "Storm.jpg", true},
    {"Case.jpg", "Storm.jpg", false},  // renamed Case.JPG: still its picture
};
const std::vector<std::string> kOrphanIcons = {"a/gone.ico", "b/gone.ico", "c/gone1.ico", "c/gone2.ico"};
// What stays in OUT: icons of pictures still there, and what is not ours.
const std::vector<std::string> kLeft = {"Case.ico",    "a/same-size.ico", "a/stays.ico",
                                        "d/other.txt", "foreign.ico",     "keep.ico"};

// IN and OUT after a first run and the changes: pictures gone (b wholly; c
// keeps a file, so its folder stays), one renamed in another letter case,
// and beside the icons what is not this program's.
void MakeTrees(const fs::path& root) {
    const fs::path in = root / "in";
    for (const Picture& picture : kPictures) CopySample(picture.sample, in / fs::path(picture.path).make_preferred());
    WriteText(in / "c" / "note.txt", "c stays in IN");
    const CliResult first = RunCli(root, "--quiet " + Quoted(in) + " " + Quoted(root / "out"));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    for (const Picture& picture : kPictures) {
        if (picture.gone) fs::remove(in / fs::path(picture.path).make_preferred());
    }
    fs::remove_all(in / "b");
    fs::rename(in / "Case.jpg", in / "Case.tmp");
    fs::rename(in / "Case.tmp", in / "Case.JPG");
    WriteText(root / "out" / "foreign.ico", "another program's icon");
    WriteText(root / "out" / "a" / "same-size.ico", std::string(325638, '\0'));
    fs::create_directories(root / "out" / "d");
    WriteText(root / "out" / "d" / "other.txt", "not an icon");
    fs::create_directories(root / "out" / "e");  // empty before the run: not left empty by it
}

TEST(CliDelete, RemovesOwnIconsOfGonePicturesAndTheFoldersLeftEmptyKeepsEverythingElse) {
    const fs::path root = FreshTree();
    MakeTrees(root);
    const fs::path report = root / "report.jsonl";
    const CliResult result =
        RunCli(root, "--delete --report " + Quoted(report) + " " + Quoted(root / "in") + " " + Quoted(root / "out"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(NamesOf(ReadTree(root / "out")), kLeft);
    EXPECT_FALSE(fs::exists(root / "out" / "b"));
    EXPECT_TRUE(fs::is_directory(root / "out" / "c")) << "IN still has c";
    EXPECT_TRUE(fs::is_directory(root / "out" / "e"));
    EXPECT_NE(result.out.find("converted 3, failed 0, skipped 0, deleted 5, "), std::string::npos) << result.out;
    const std::map<std::string, nlohmann::json> objects = ReadReport(report);
    std::vector<std::string> deleted;
    for (const auto& [path, object] : objects) {
        if (object.value("status", "") == "deleted") deleted.push_back(path);
    }
    EXPECT_EQ(deleted, (std::vector<std::string>{"a/gone.ico", "b", "b/gone.ico", "c/gone1.ico", "c/gone2.ico"}));
    RemoveTree(root);
}

// Each share removes the icons whose path relative to OUT hashes to it; the
// two together remove what one run does.
TEST(CliDelete, EachShardRemovesTheOrphansOfItsOwnShare) {
    const fs::path root = FreshTree();
    MakeTrees(root);
    const std::string folders = Quoted(root / "in") + " " + Quoted(root / "out");
    std::vector<std::string> remaining = kOrphanIcons;
    for (const int share : {1, 2}) {
        SCOPED_TRACE(share);
        const CliResult result = RunCli(root, "--quiet --delete --shard " + std::to_string(share) + "/2 " + folders);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> expected = kLeft;
        const size_t before = remaining.size();
        for (auto icon = remaining.begin(); icon != remaining.end();) {
            const fs::path path(*icon);
            const bool mine =
                ShareOf(path.parent_path().string().c_str(), path.filename().string().c_str(), 2) == share;
            icon = mine ? remaining.erase(icon) : icon + 1;
        }
        EXPECT_LT(remaining.size(), before) << "each share of this tree holds an orphan";
        expected.insert(expected.end(), remaining.begin(), remaining.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(NamesOf(ReadTree(root / "out")), expected);
    }
    EXPECT_FALSE(fs::exists(root / "out" / "b"));
    RemoveTree(root);
}

// Where nothing proves a picture gone, nothing goes: below --no-recurse,
// in a folder --exclude passes over, a picture --exclude passes over, and a
// name that ends in .ICO, which this program never writes. Elsewhere a chain
// of folders emptied one inside another goes whole.
TEST(CliDelete, OnlyWhatTheWalkWouldHaveSeenGoneGoes_AChainOfEmptiedFoldersGoesWhole) {
    const struct {
        const char* label;
        const char* options;
        std::vector<std::string> left;  // of kIcons, in OUT afterwards
    } kCases[] = {
        {"everything of ours whose picture is gone", "", {"UPPER.ICO", "a/stays.ico"}},
        {"--no-recurse: OUT's own icons only", "--no-recurse",
         {"UPPER.ICO", "a/gone.ico", "a/stays.ico", "a/x/y/z/gone.ico", "b/gone.ico"}},
        {"a folder excluded", "--exclude a", {"UPPER.ICO", "a/gone.ico", "a/stays.ico", "a/x/y/z/gone.ico"}},
        {"a picture excluded", "--exclude \"b/*.JPG\"", {"UPPER.ICO", "a/stays.ico", "b/gone.ico"}},
    };
    const std::vector<std::string> kIcons = {"UPPER.ICO", "a/gone.ico", "a/stays.ico", "a/x/y/z/gone.ico",
                                             "b/gone.ico", "gone.ico"};
    const fs::path root = FreshTree();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(root / "in");
        fs::remove_all(root / "out");
        CopySample("Storm.jpg", root / "in" / "a" / "stays.jpg");
        std::vector<fs::path> places;
        for (const std::string& icon : kIcons) places.push_back(root / "out" / fs::path(icon).make_preferred());
        PlaceOwnIcons(root, places);
        const CliResult result =
            RunCli(root, std::string("--quiet --delete ") + c.options + " " + Quoted(root / "in") + " " +
                             Quoted(root / "out"));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(NamesOf(ReadTree(root / "out")), c.left);
        const auto stays = [&c](const char* icon) {
            return std::find(c.left.begin(), c.left.end(), icon) != c.left.end();
        };
        EXPECT_EQ(fs::exists(root / "out" / "a" / "x"), stays("a/x/y/z/gone.ico")) << "the chain goes whole";
        EXPECT_EQ(fs::exists(root / "out" / "b"), stays("b/gone.ico"));
    }
    RemoveTree(root);
}

// IN inside OUT (--delete out/photos out): IN's own tree is never entered,
// so an icon of the user's beside the photos and IN's folders stay.
TEST(CliDelete, InputInsideOutput_ItsTreeIsNeverEntered) {
    const fs::path root = FreshTree();
    const fs::path out = root / "out";
    const fs::path in = out / "photos";
    CopySample("Storm.jpg", in / "Storm.jpg");
    CopySample("nature/LadyBird.jpg", in / "album" / "LadyBird.jpg");
    PlaceOwnIcons(root, {in / "keepsake.ico", in / "album" / "old.ico", out / "gone.ico"});
    const CliResult result = RunCli(root, "--delete " + Quoted(in) + " " + Quoted(out));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(NamesOf(ReadTree(out)),
              (std::vector<std::string>{"Storm.ico", "album/LadyBird.ico", "photos/Storm.jpg",
                                        "photos/album/LadyBird.jpg", "photos/album/old.ico", "photos/keepsake.ico"}));
    EXPECT_NE(result.out.find(", deleted 1, "), std::string::npos) << result.out;
    RemoveTree(root);
}

}  // namespace

namespace {

// Every entry below folder, folders too, with its size and time: what a run
// that writes nothing leaves as it was.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string kind = entry.is_directory() ? "folder" : std::to_string(entry.file_size());
        entries[fs::relative(entry.path(), folder).generic_string()] =
            kind + " " + std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    return entries;
}

// A dry run plans as the run would (the walk, --update, --delete), says each
// change on stdout (each skip too with --verbose) and every step in the
// report, marked as planned, and changes nothing.
TEST(CliDryRun, TellsEveryChangeOfTheRunWritesNothing) {
    const fs::path root = FreshTree();
    MakeTrees(root);
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    fs::remove(out / "a" / "stays.ico");  // to be converted; the others are up to date
    const std::map<std::string, std::string> inBefore = Snapshot(in);
    const std::map<std::string, std::string> outBefore = Snapshot(out);
    const fs::path report = root / "report.jsonl";
    const CliResult result =
        RunCli(root, "--dry-run --update --delete --report " + Quoted(report) + " " + Quoted(in) + " " + Quoted(out));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Snapshot(in) == inBefore) << "the dry run changed IN";
    EXPECT_TRUE(Snapshot(out) == outBefore) << "the dry run changed OUT";
    const std::string skip = "skip " + (in / "keep.jpg").string() + ": up to date\n";
    EXPECT_EQ(result.out.find(skip), std::string::npos) << "a skip is no change: " << result.out;
    const std::vector<std::string> lines = {
        "convert " + (in / "a" / "stays.jpg").string() + "\n",
        "delete " + (out / "a" / "gone.ico").string() + ": picture gone\n",
        "delete " + (out / "b").string() + ": folder gone\n",
    };
    for (const std::string& line : lines) EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    const CliResult verbose = RunCli(root, "--dry-run --update --delete --verbose " + Quoted(in) + " " + Quoted(out));
    EXPECT_EQ(verbose.exitCode, 0) << verbose.err;
    EXPECT_NE(verbose.out.find(skip), std::string::npos) << verbose.out;
    std::string changes;
    std::istringstream verboseLines(verbose.out);
    for (std::string line; std::getline(verboseLines, line);) {
        if (line.rfind("skip ", 0) != 0) changes += line + "\n";
    }
    EXPECT_EQ(changes, result.out) << "the same lines but the skips";
    const std::map<std::string, nlohmann::json> objects = ReadReport(report);
    EXPECT_EQ(objects.size(), 3u + 5u);
    for (const auto& [path, object] : objects) EXPECT_EQ(object.value("planned", false), true) << path;
    EXPECT_EQ(objects.at("a/stays.jpg").value("status", ""), "converted");
    EXPECT_EQ(objects.at("keep.jpg").value("status", ""), "skipped");
    EXPECT_EQ(objects.at("b").value("status", ""), "deleted");

    const CliResult fresh = RunCli(root, "--dry-run " + Quoted(in) + " " + Quoted(root / "new"));
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_FALSE(fs::exists(root / "new")) << "no folder made";
    RemoveTree(root);
}

}  // namespace
