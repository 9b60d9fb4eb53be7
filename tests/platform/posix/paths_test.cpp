// The POSIX listing's entries as the walk reads them: each one's type from
// the listing, links followed to say whether they lead to a folder, and no
// size where that would take a question of its own.
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/support/test_files.h"

namespace {

TEST(PosixListing, TypesFromTheListing_LinksFollowed_NoSizeAsked) {
    TempFolder temp;
    const std::string& root = temp.path;
    MakeFolders(Join(root, "folder"));
    WriteText(Join(root, "p.jpg"), "12345");
    ASSERT_EQ(symlink("folder", Join(root, "to-folder").c_str()), 0);
    ASSERT_EQ(symlink("p.jpg", Join(root, "to-picture.jpg").c_str()), 0);
    ASSERT_EQ(symlink("missing", Join(root, "broken.jpg").c_str()), 0);
    ASSERT_EQ(mkfifo(Join(root, "fifo.jpg").c_str(), 0600), 0);
    const std::map<std::string, uint32_t> kExpected = {
        {".", kAttributeFolder},
        {"..", kAttributeFolder},
        {"folder", kAttributeFolder},
        {"p.jpg", 0},
        {"to-folder", kAttributeFolder | kAttributeLink},
        {"to-picture.jpg", kAttributeLink},
        {"broken.jpg", kAttributeLink},
        {"fifo.jpg", 0},
    };
    std::map<std::string, uint32_t> listed;
    FolderEntry entry;
    FolderListing listing = OpenFolderListing(Join(root, "*.*").c_str(), &entry);
    for (bool more = listing.handle != nullptr; more; more = NextFolderEntry(listing, &entry)) {
        listed[entry.name] = entry.attributes;
        EXPECT_EQ(entry.sizeBytes, -1) << entry.name;
    }
    CloseFolderListing(&listing);
    EXPECT_EQ(listed, kExpected);
}

}  // namespace
