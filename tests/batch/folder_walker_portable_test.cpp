#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/folder_walker.h"
#include "tests/support/test_files.h"

namespace {

void CollectNames(void* context, const char* relativeFolder, const char* fileName, uint64_t) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(relativeFolder) + "|" + fileName);
}

TEST(WalkFolder, LinkBackUpTheTreeIsNotEnteredButOtherLinksAre) {
    TempFolder temp;
    const std::string root = Join(temp.path, "in");
    const std::string elsewhere = Join(temp.path, "elsewhere");
    MakeFolders(Join(root, "a"));
    MakeFolders(elsewhere);
    WriteText(Join(Join(root, "a"), "one.jpg"), "x");
    WriteText(Join(elsewhere, "far.jpg"), "x");
    ASSERT_EQ(symlink("..", Join(Join(root, "a"), "up").c_str()), 0);      // back to the root
    ASSERT_EQ(symlink(elsewhere.c_str(), Join(root, "linked").c_str()), 0);  // out of the tree
    ConversionJob job;
    job.recurse = 1;
    snprintf(job.inputRoot, sizeof job.inputRoot, "%s", root.c_str());
    std::vector<std::string> names;

    WalkFolder("", &job, CollectNames, &names);

    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a|one.jpg", "linked|far.jpg"}));
}

}  // namespace

namespace {

void IgnoreFile(void*, const char*, const char*, uint64_t) {}

TEST(WalkFolder, FolderTooDeepToListIsRecordedAsFailed) {
    TempFolder temp;
    // The folder's path takes 254 bytes: its "*.jpg" pattern would need 260.
    const std::string deep = Join(temp.path, std::string(254 - temp.path.size() - 1, 'd'));
    MakeFolders(deep);
    WriteText(Join(deep, "a.jpg"), "x");
    ConversionJob job;
    job.recurse = 1;
    snprintf(job.inputRoot, sizeof job.inputRoot, "%s", temp.path.c_str());

    WalkFolder("", &job, IgnoreFile, nullptr);

    EXPECT_EQ(job.failed, 1);
}

}  // namespace
