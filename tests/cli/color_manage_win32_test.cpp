// The Windows build's tilemint-cli manages colour as the Linux one does (its
// own tests judge the colours; the two builds' icons are compared byte for
// byte by tools/test-same-icons.sh): a photo with an Adobe RGB profile gets
// other icon bytes with --color-manage, an untagged one the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

TEST(Win32CliTest, ColorManage_ConvertsATaggedPhotoAndLeavesAnUntaggedOne) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "Storm.jpg");
    fs::copy_file(fs::path(TILEMINT_SOURCE_DIR) / "fuzz" / "corpus" / "decode" / "adobe-rgb.jpg",
                  root / "in" / "adobe-rgb.jpg");
    const CliResult plain = RunCli(root, Quoted(root / "in") + " " + Quoted(root / "plain"));
    const CliResult managed = RunCli(root, "--color-manage " + Quoted(root / "in") + " " + Quoted(root / "managed"));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(managed.exitCode, 0) << managed.err;
    EXPECT_EQ(ReadText(root / "managed" / "Storm.ico"), ReadText(root / "plain" / "Storm.ico"));
    const std::string tagged = ReadText(root / "managed" / "adobe-rgb.ico");
    EXPECT_EQ(tagged.size(), 325638u);
    EXPECT_NE(tagged, ReadText(root / "plain" / "adobe-rgb.ico"));
    RemoveTree(root);
}

}  // namespace
