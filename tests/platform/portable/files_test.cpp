// The POSIX backend's files where a file system has its say: whether names
// fold, links where output folders should be, and what killed runs left.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/paths.h"
#include "tests/support/test_files.h"

namespace {

TEST(FolderFoldsCase, ACaseSensitiveFolderSaysSoAndKeepsNothingOfTheProbe) {
    TempFolder temp;
    EXPECT_FALSE(FolderFoldsCase(temp.path.c_str()));
    // A folder yet to be made is answered for by the folder it will be made in.
    const std::string missing = Join(Join(temp.path, "new"), "deeper");
    EXPECT_FALSE(FolderFoldsCase(missing.c_str()));
    EXPECT_FALSE(PathExists(Join(temp.path, "new").c_str()));
    EXPECT_TRUE(ListNames(temp.path).empty());
}

}  // namespace
