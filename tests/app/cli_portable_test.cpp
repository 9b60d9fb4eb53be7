// tilemint-cli on what only a case-sensitive file system with symbolic links
// can hold (links that lead back up the tree, a.jpg beside a.JPG), and driven
// by GNU parallel, as the README's recipe drives it over several hosts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(CliPortableTest, Tree_LinksUpTheTreeAndSharedIconNames_WalkedOnceClashReported) {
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
    EXPECT_EQ(CountOf(result.err, ": same icon as " + (in / "P.").string()), 1u) << result.err;
    EXPECT_EQ(CountOf(result.err, "tilemint-cli: "), 1u) << result.err;
    EXPECT_NE(result.out.find("converted 2, failed 1, skipped 0, "), std::string::npos) << result.out;
    const std::vector<std::string> icons = {"P.ico", "a/Storm.ico"};
    EXPECT_EQ(NamesOf(ReadTree(root / "out")), icons);
    RemoveTree(root);
}

// Four shards started side by side by GNU parallel, all into one tree, leave
// the tree of one whole run. Debian's parallel, as the set-up installs it.
TEST(CliPortableTest, GnuParallel_FourShardsIntoOneTree_SameTreeAsOneRun) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    for (const char* copy : {"one", "two/deeper"}) {
        for (const char* sample : {"Storm.jpg", "Garden.JPG", "nature/LadyBird.jpg", "nature/flowers/FreshFlower.jpg"})
            CopySample(sample, in / copy / sample);
    }
    const CliResult whole = RunCli(root, Quoted(in) + " " + Quoted(root / "whole"));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;

    const std::string command = "parallel --will-cite --halt now,fail=1 -j 4 " + Quoted(TILEMINT_CLI_PATH) +
                                " --quiet --shard {}/4 " + Quoted(in) + " " + Quoted(root / "out") + " ::: 1 2 3 4";
    ASSERT_EQ(ExitCodeOf(std::system(command.c_str())), 0) << command;
    EXPECT_TRUE(ReadTree(root / "out") == ReadTree(root / "whole"));
    EXPECT_EQ(ReadTree(root / "out").size(), 8u);
    RemoveTree(root);
}

}  // namespace
