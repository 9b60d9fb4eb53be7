// The Windows build's tilemint-cli refuses --color-manage before it reads
// or writes anything: GDI+ decodes pictures as stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

TEST(Win32CliTest, ColorManage_IsAUsageErrorThatSaysWhy) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "Storm.jpg");
    const CliResult result = RunCli(root, "--color-manage " + Quoted(root / "in") + " " + Quoted(root / "out"));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("tilemint-cli: --color-manage: not offered by the Windows build"), std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(root / "out"));
    RemoveTree(root);
}

}  // namespace
