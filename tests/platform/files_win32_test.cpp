/*
 * Follows a safe overwrite on disk: CreateTempFileBeside opens a new file in the target's folder,
 * the caller writes and closes it, and ReplaceFileWith puts it in the target's place. The other
 * tests take away the folder or the room for the name and check that no file is left over or lost.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/test_files.h"

namespace {

TEST(Win32Files, TemporaryFileBesideReplacesTheTargetInOneStep) {
    TempFolder temp;
    const std::string target = Join(temp.path, "Photo.ico");
    WriteText(target, "old");

    char tempPath[kMaxPath] = {};
    FILE* file = CreateTempFileBeside(target.c_str(), tempPath, sizeof tempPath);
    ASSERT_NE(file, nullptr);
    char folder[kMaxPath] = {};
    // RemoveFileSpec cuts the path in place, so it works on a copy; tempPath is still needed whole
    // for the replacement.
    snprintf(folder, sizeof folder, "%s", tempPath);
    RemoveFileSpec(folder);
    EXPECT_EQ(std::string(folder), temp.path);
    EXPECT_NE(std::string(tempPath), target);
    fputs("new", file);
    fclose(file);

    ASSERT_TRUE(ReplaceFileWith(tempPath, target.c_str()));
    const std::vector<uint8_t> bytes = ReadWholeFile(target);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
    EXPECT_EQ(ListNames(temp.path), std::vector<std::string>{"Photo.ico"});
}

TEST(Win32Files, NoTemporaryFileWithoutAFolderOrRoomForItsName) {
    TempFolder temp;
    char tempPath[kMaxPath] = {};
    EXPECT_EQ(CreateTempFileBeside(Join(Join(temp.path, "missing"), "a.ico").c_str(), tempPath, sizeof tempPath),
              nullptr);
    char tooSmall[8] = {};
    EXPECT_EQ(CreateTempFileBeside(Join(temp.path, "a.ico").c_str(), tooSmall, sizeof tooSmall), nullptr);
    // The second call had a usable folder, so an empty listing shows that it left no file behind.
    EXPECT_TRUE(ListNames(temp.path).empty());
}

TEST(Win32Files, FailedReplacementLeavesBothFiles) {
    TempFolder temp;
    const std::string target = Join(Join(temp.path, "missing"), "a.ico");
    const std::string source = Join(temp.path, "t.tmp");
    WriteText(source, "new");
    EXPECT_FALSE(ReplaceFileWith(source.c_str(), target.c_str()));
    EXPECT_TRUE(FileExists(source));
    RemoveFile(source.c_str());
    EXPECT_FALSE(FileExists(source));
}

}  // namespace
