// tilemint-cli.exe started without standard handles, as a program with no
// console is started by a service or a scheduler: what it would print goes
// nowhere, no file it opens takes a standard descriptor, so every icon is
// whole, and it ends with the exit code of any run.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

constexpr size_t kIconBytes = 325638;
constexpr int kPhotos = 12;

// The exit code of tilemint-cli.exe run with arguments and no standard
// handle at all; -1 when it could not be started or did not end in time.
int RunWithoutStandardHandles(const std::string& arguments) {
    std::string line = Quoted(fs::path(TILEMINT_CLI_PATH).make_preferred()) + " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // and every handle null
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &process)) {
        return -1;
    }
    DWORD exitCode = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &exitCode);
    } else {
        TerminateProcess(process.hProcess, static_cast<UINT>(-1));
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}

TEST(Win32CliStart, NoStandardHandles_EveryIconWholeUsualExitCode) {
    const fs::path root = FreshTree();
    for (int i = 0; i < kPhotos; ++i) CopySample("Storm.jpg", root / "in" / ("p" + std::to_string(i) + ".jpg"));
    WriteText(root / "in" / "bad.jpg", "not a picture");
    const std::string folders = Quoted(root / "in") + " " + Quoted(root / "out");

    EXPECT_EQ(RunWithoutStandardHandles("--jobs 4 " + folders), 1);  // the bad picture, reported to nowhere
    const std::map<std::string, std::string> icons = ReadTree(root / "out");
    EXPECT_EQ(icons.size(), static_cast<size_t>(kPhotos)) << "an icon missing, or a temporary file left";
    for (const auto& [name, bytes] : icons) {
        EXPECT_EQ(bytes.size(), kIconBytes) << name;
        EXPECT_TRUE(bytes == icons.begin()->second) << name << " differs from the others";
    }
    // A list read from the standard input that is not there.
    EXPECT_EQ(RunWithoutStandardHandles("--files-from - " + folders), 2);
    RemoveTree(root);
}

}  // namespace
