// tilemint-cli --delete beside links in OUT: a link to an icon, or to a
// folder of icons, outside OUT is neither followed nor removed, whatever it
// points to.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

TEST(CliDeletePortable, LinksInOut_NeitherFollowedNorRemoved) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "Storm.jpg");
    // Own icons outside OUT, whose pictures IN has not.
    for (const char* icon : {"outside/x.ico", "outside/folder/y.ico"}) {
        const CliResult made = RunCli(root, "--quiet " + Quoted(root / "in" / "Storm.jpg") + " " + Quoted(root / icon));
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    fs::create_directories(root / "out");
    fs::create_symlink(root / "outside" / "x.ico", root / "out" / "x.ico");
    fs::create_directory_symlink(root / "outside" / "folder", root / "out" / "folder");
    const CliResult result = RunCli(root, "--delete " + Quoted(root / "in") + " " + Quoted(root / "out"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(", deleted 0, "), std::string::npos) << result.out;
    EXPECT_TRUE(fs::is_symlink(root / "out" / "x.ico"));
    EXPECT_TRUE(fs::is_symlink(root / "out" / "folder"));
    EXPECT_EQ(NamesOf(ReadTree(root / "outside")), (std::vector<std::string>{"folder/y.ico", "x.ico"}));
    RemoveTree(root);
}

}  // namespace
