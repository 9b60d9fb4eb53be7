/*
 * Exercises the path helpers in two ways: as edits of text in kMaxPath buffers, and against real
 * files and folders made in a temporary folder. The text tests check the returned flag along with
 * the buffer, since a refused edit must leave the old path intact. The listing tests share two
 * helpers: ListedNames opens a listing, has TakeNames read it, and closes it again.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

// Cases are written with '/', which stands for the platform separator.
struct Buffer {
    // Holds at most kMaxPath - 1 characters and the terminating zero, the array size the in-place
    // edits are tested with.
    char text[kMaxPath] = {};
    explicit Buffer(const std::string& from) { snprintf(text, sizeof text, "%s", Native(from).c_str()); }
};

TEST(Paths, JoinAppendAndRenameAsTheConverterRelies) {
    const struct {
        const char* label;
        const char* a;
        const char* b;
        const char* joined;
    } kJoins[] = {
        {"plain", "/icons", "trip", "/icons/trip"},
        {"trailing", "/icons/", "trip", "/icons/trip"},
        {"empty b", "/icons", "", "/icons"},
        {"empty a", "", "trip/x", "trip/x"},
    };
    for (const auto& c : kJoins) {
        SCOPED_TRACE(c.label);
        char joined[kMaxPath];
        ASSERT_TRUE(JoinPath(joined, Native(c.a).c_str(), Native(c.b).c_str()));
        EXPECT_EQ(std::string(joined), Native(c.joined));
        Buffer appended(c.a);
        ASSERT_TRUE(AppendPath(appended.text, Native(c.b).c_str()));
        EXPECT_EQ(std::string(appended.text), Native(c.joined));
    }

    // Just the last extension is replaced, so "a.b.jpg" keeps its ".b". The dot in "/p.d" belongs
    // to a folder, so "noext" counts as having no extension and gains one.
    const std::pair<const char*, const char*> kRenames[] = {
        {"/p/Photo.JPG", "/p/Photo.ico"}, {"/p/a.b.jpg", "/p/a.b.ico"}, {"/p.d/noext", "/p.d/noext.ico"}};
    for (const auto& [from, to] : kRenames) {
        Buffer path(from);
        ASSERT_TRUE(RenameExtension(path.text, ".ico"));
        EXPECT_EQ(std::string(path.text), Native(to));
    }
}

TEST(Paths, TrailingSeparatorAndFileSpec) {
    Buffer path("/out/icons");
    ASSERT_TRUE(AddTrailingSeparator(path.text));
    EXPECT_EQ(std::string(path.text), Native("/out/icons/"));
    ASSERT_TRUE(AddTrailingSeparator(path.text));  // never a second one
    EXPECT_EQ(std::string(path.text), Native("/out/icons/"));
    RemoveTrailingSeparator(path.text);
    EXPECT_EQ(std::string(path.text), Native("/out/icons"));
    // The trailing separator is gone by now, so "icons" is the last part and cutting it leaves
    // "/out".
    RemoveFileSpec(path.text);
    EXPECT_EQ(std::string(path.text), Native("/out"));
    EXPECT_EQ(std::string(FileNameOf(Native("/out/a.b.jpg").c_str())), "a.b.jpg");
    EXPECT_EQ(std::string(FileNameOf("a.jpg")), "a.jpg");
}

TEST(Paths, ResultsThatDoNotFitAreRefusedNotCut) {
    const std::string long259(kMaxPath - 1, 'x');
    char joined[kMaxPath];
    EXPECT_FALSE(JoinPath(joined, long259.c_str(), "a"));
    // Filled to the last character: even one more separator would leave no room for the
    // terminating zero.
    Buffer full(long259);
    EXPECT_FALSE(AppendPath(full.text, "a"));
    EXPECT_FALSE(AddTrailingSeparator(full.text));
    EXPECT_EQ(std::string(full.text), long259);
    // With ".j" the name fits, but kMaxPath - 4 letters and ".ico" make kMaxPath characters, one
    // too many once the zero is counted. The old extension must still be there after the refusal.
    Buffer named(std::string(kMaxPath - 4, 'x') + ".j");
    EXPECT_FALSE(RenameExtension(named.text, ".ico"));
    EXPECT_EQ(std::string(named.text), std::string(kMaxPath - 4, 'x') + ".j");
}

TEST(Paths, MakeFolderPathCreatesEveryMissingFolderUpToTheLastSeparator) {
    TempFolder temp;
    const std::string deep = Join(Join(Join(temp.path, "a"), "b"), "c");
    EXPECT_TRUE(MakeFolderPath(Join(deep, "file.ico").c_str()));
    EXPECT_TRUE(IsFolder(deep.c_str()));
    EXPECT_FALSE(PathExists(Join(deep, "file.ico").c_str()));
    // The separator at the end makes "d" a folder to create, not a file name to leave out as
    // above. The folders a, b and c exist by now, which must not count as a failure.
    EXPECT_TRUE(MakeFolderPath((Join(deep, "d") + kPathSeparator).c_str()));
    EXPECT_TRUE(IsFolder(Join(deep, "d").c_str()));
}

// The names of listing from entry on, and of its next count entries at most
// (-1: all); a folder's with '/'.
std::vector<std::string> TakeNames(FolderListing listing, FolderEntry* entry, int count = -1) {
    std::vector<std::string> names;
    // Opening the listing has already filled entry, so each name is taken before moving on. A
    // count of -1 steps away from 0, which leaves the end of the listing to stop the loop.
    for (bool more = listing.handle != nullptr; more && count != 0; --count) {
        names.push_back(std::string(entry->name) + ((entry->attributes & kAttributeFolder) ? "/" : ""));
        // The last entry asked for is not stepped past: a count of 3 takes three names but
        // advances twice, leaving the listing where a reader that stopped early would.
        if (count != 1) more = NextFolderEntry(listing, entry);
    }
    // Folders list their entries in no fixed order. Sorting by byte value puts capitals before
    // small letters and "../" before "./", as the expected lists have them.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListedNames(const std::string& pattern) {
    FolderEntry entry;
    FolderListing listing = OpenFolderListing(pattern.c_str(), &entry);
    std::vector<std::string> names = TakeNames(listing, &entry);
    // Also reached when nothing could be opened, so closing has to accept a listing whose handle
    // is null.
    CloseFolderListing(&listing);
    return names;
}

TEST(Paths, ListingMatchesThePatternWithLetterCaseIgnored) {
    TempFolder temp;
    for (const char* name : {"a.jpg", "B.JPG", "c.Jpg", "d.jpeg", "e.txt", "noext"}) WriteText(Join(temp.path, name), "x");
    MakeFolders(Join(temp.path, "x.jpg"));
    EXPECT_EQ(ListedNames(Join(temp.path, "*.jpg")),
              (std::vector<std::string>{"B.JPG", "a.jpg", "c.Jpg", "x.jpg/"}));
    // "*.*" must also take names without a dot, such as "noext", and the entries "." and "..".
    EXPECT_EQ(ListedNames(Join(temp.path, "*.*")),
              (std::vector<std::string>{"../", "./", "B.JPG", "a.jpg", "c.Jpg", "d.jpeg", "e.txt", "noext", "x.jpg/"}));
    EXPECT_TRUE(ListedNames(Join(Join(temp.path, "missing"), "*.*")).empty());
    EXPECT_TRUE(ListedNames(Join(temp.path, "*.png")).empty());
}

// The walk's second pass over a folder gives what a listing of its own by
// that pattern gives, however far the first pass read (all of it, or it
// stopped early).
TEST(Paths, RelistFolderGivesWhatANewListingGivesHoweverFarTheFirstRead) {
    TempFolder temp;
    for (const char* name : {"a.jpg", "B.JPG", "c.txt", "d.jpeg"}) WriteText(Join(temp.path, name), "x");
    MakeFolders(Join(temp.path, "x.jpg"));
    const std::vector<std::string> pictures = ListedNames(Join(temp.path, "*.jpg"));
    ASSERT_EQ(pictures, (std::vector<std::string>{"B.JPG", "a.jpg", "x.jpg/"}));
    // The "*.*" listing has seven entries, "." and ".." included: 0 takes none, 1 and 3 stop
    // early, and -1 reads to the end.
    for (const int firstPass : {0, 1, 3, -1}) {
        SCOPED_TRACE(firstPass);
        FolderEntry entry;
        FolderListing listing = OpenFolderListing(Join(temp.path, "*.*").c_str(), &entry);
        TakeNames(listing, &entry, firstPass);
        // The first listing is handed over here and its variable overwritten, so the close below
        // applies to the returned one.
        listing = RelistFolder(&listing, Join(temp.path, "*.jpg").c_str(), &entry);
        EXPECT_EQ(TakeNames(listing, &entry), pictures);
        CloseFolderListing(&listing);
    }
    FolderListing none;
    FolderEntry entry;
    // Relisting from a listing that was never opened, in a folder that does not exist, must report
    // failure through a null handle.
    EXPECT_EQ(RelistFolder(&none, Join(Join(temp.path, "missing"), "*.jpg").c_str(), &entry).handle, nullptr);
}

TEST(Paths, FolderIdentityIsTheSameWhateverPathReachesIt) {
    TempFolder temp;
    MakeFolders(Join(temp.path, "a"));
    FolderIdentity direct, viaParent, other;
    ASSERT_TRUE(ReadFolderIdentity(Join(temp.path, "a").c_str(), &direct));
    ASSERT_TRUE(ReadFolderIdentity(Join(Join(Join(temp.path, "a"), ".."), "a").c_str(), &viaParent));
    ASSERT_TRUE(ReadFolderIdentity(temp.path.c_str(), &other));
    // The volume is compared as well, because an index identifies a folder only within its own
    // volume.
    EXPECT_EQ(direct.index, viaParent.index);
    EXPECT_EQ(direct.volume, viaParent.volume);
    EXPECT_NE(direct.index, other.index);
    EXPECT_FALSE(ReadFolderIdentity(Join(temp.path, "missing").c_str(), &other));
}

}  // namespace
