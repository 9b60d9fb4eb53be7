// Ctrl-C for tilemint-cli, in a child process that raises SIGINT itself.
#include "cli/interrupt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/temp_files.h"
#include "tests/support/test_files.h"

namespace {

// Exit codes of the child when something went wrong before its end.
constexpr int kNoTempFile = 3;
constexpr int kFirstDidNotCancel = 4;
constexpr int kSecondDidNotEnd = 5;

TEST(CatchInterrupts, SecondInterrupt_RemovesTheTemporaryFilesUnderWayAndEnds) {
    TempFolder folder;
    const std::string icon = Join(folder.path, "photo.ico");
    const pid_t child = fork();
    if (child == 0) {
        std::atomic<uint8_t> cancel{0};
        CatchInterrupts(&cancel);
        char tempPath[2 * kMaxPath] = {};
        int slot = -1;
        FileError error;
        FILE* file = CreateNotedTempFile(icon.c_str(), tempPath, sizeof tempPath, &slot, &error);
        if (file == nullptr || slot < 0) _exit(kNoTempFile);
        std::fputs("half an icon", file);
        std::fflush(file);
        std::raise(SIGINT);
        if (cancel.load() != 1) _exit(kFirstDidNotCancel);
        std::raise(SIGINT);  // an icon still under way
        _exit(kSecondDidNotEnd);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
        << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status)) : "another signal");
    EXPECT_EQ(ListNames(folder.path), std::vector<std::string>{}) << "the temporary file is left";
}

}  // namespace
