// tilemint-cli.exe as a Command Prompt's user starts it: Windows' own way of
// asking a program for help.
#include <gtest/gtest.h>

#include "tests/support/cli_child.h"

namespace {

using cli_child::RunCli;

TEST(CliWindowsConventions, SlashQuestionMarkAloneIsTheHelpAndWithMoreIsAnOperand) {
    const cli_child::fs::path root = cli_child::FreshTree();
    const cli_child::CliResult help = RunCli(root, "--help");
    const cli_child::CliResult asked = RunCli(root, "/?");
    EXPECT_EQ(asked.exitCode, 0);
    EXPECT_EQ(asked.out, help.out);
    EXPECT_EQ(asked.err, "");
    const cli_child::CliResult operand = RunCli(root, "/? out");
    EXPECT_EQ(operand.exitCode, 2);
    EXPECT_EQ(operand.out, "");
    cli_child::RemoveTree(root);
}

}  // namespace
