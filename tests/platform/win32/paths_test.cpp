// The path seam on backslashes and in code page 932, where the second byte
// of a double-byte character may be 0x5C, the byte of a backslash.
#include "platform/paths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"

namespace {

// Two CP932 characters whose second byte is 0x5C.
const std::string kHyou = "\x95\x5C";  // a kanji ("table")
const std::string kSo = "\x83\x5C";    // a katakana ("so")
const std::string kHyouji = kHyou + "\x8E\xA6";                   // "display"
const std::string kSofuto = kSo + "\x83\x74\x83\x67";            // "software"

// A writable path for the functions that change one in place. They are given no size, so the array
// has to have the full kMaxPath bytes.
struct Buffer {
    char text[kMaxPath] = {};
    explicit Buffer(const std::string& initial) { snprintf(text, sizeof text, "%s", initial.c_str()); }
};

// The names that the seam lists for pattern, sorted, folders with a trailing
// backslash; ANSI names, where the standard library's would come in UTF-8.
std::vector<std::string> ListedNames(const std::string& pattern) {
    std::vector<std::string> names;
    FolderEntry entry;
    FolderListing listing = OpenFolderListing(pattern.c_str(), &entry);
    // Opening already fills entry with the first match, and a null handle means there is none, so
    // the body runs before the next entry is asked for.
    for (bool more = listing.handle != nullptr; more; more = NextFolderEntry(listing, &entry)) {
        names.push_back(std::string(entry.name) + ((entry.attributes & kAttributeFolder) != 0 ? "\\" : ""));
    }
    CloseFolderListing(&listing);
    // Closing must reset the handle to null, also when the listing was never open.
    EXPECT_EQ(listing.handle, nullptr);
    std::sort(names.begin(), names.end());
    return names;
}

// The byte strings of this file are double-byte characters only under code page 932. If this test
// fails, failures in the others say little about the path functions.
TEST(Win32Paths, AnsiCodePageIsJapanese) {
    EXPECT_EQ(GetACP(), 932u);
}

// The last byte alone does not tell whether a path ends in a separator. Behind kHyou one must be
// added, as its 0x5C is half a character, while kSo followed by a real backslash must not get a
// second.
TEST(Win32Paths, JoinAddsOneBackslashAndNeverMistakesATrailByte) {
    struct Case { std::string a, b, joined; };
    const Case cases[] = {
        {"E:\\icons", "trip", "E:\\icons\\trip"},
        {"E:\\icons\\", "trip", "E:\\icons\\trip"},
        {"E:\\icons", "", "E:\\icons"},
        {"", "trip", "trip"},
        {"", "", ""},
        {"C:\\", "x", "C:\\x"},
        {"E:\\" + kHyou, "x", "E:\\" + kHyou + "\\x"},
        {"E:\\" + kSo + "\\", kHyou, "E:\\" + kSo + "\\" + kHyou},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " + " + c.b);
        // The old text would show if a call returned true without writing, which matters most for
        // two empty parts.
        char dest[kMaxPath] = "stale";
        EXPECT_TRUE(JoinPath(dest, c.a.c_str(), c.b.c_str()));
        EXPECT_EQ(std::string(dest), c.joined);
    }
}

TEST(Win32Paths, JoinRefusesWhatDoesNotFit) {
    // 199 bytes, a separator and 59 more make 259, which with the terminator fills the buffer. One
    // more byte has to be refused, and dest is then emptied rather than left with a path cut
    // short.
    const std::string a = "C:\\" + std::string(196, 'a');  // 199 bytes
    char dest[kMaxPath] = "stale";
    EXPECT_TRUE(JoinPath(dest, a.c_str(), std::string(59, 'b').c_str()));  // 259 bytes
    EXPECT_EQ(strlen(dest), 259u);
    EXPECT_FALSE(JoinPath(dest, a.c_str(), std::string(60, 'b').c_str()));
    EXPECT_STREQ(dest, "");
}

TEST(Win32Paths, AppendKeepsDoubleByteCharactersWhole) {
    struct Case { std::string path, name, appended; };
    const Case cases[] = {
        {"D:\\pics\\trip", "Photo.JPG", "D:\\pics\\trip\\Photo.JPG"},
        {"D:\\pics\\", "Photo.JPG", "D:\\pics\\Photo.JPG"},
        {"D:\\" + kHyou, "f.jpg", "D:\\" + kHyou + "\\f.jpg"},
        {"D:\\" + kSo + "\\", kSo + ".jpg", "D:\\" + kSo + "\\" + kSo + ".jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appended);
        Buffer path(c.path);
        EXPECT_TRUE(AppendPath(path.text, c.name.c_str()));
        EXPECT_EQ(std::string(path.text), c.appended);
    }
    // 253 bytes, a separator and nine more would make 263. Unlike JoinPath, which empties its
    // destination, a refused append leaves the path as it was, so the caller can go on using it.
    const std::string full = "C:\\" + std::string(250, 'a');
    Buffer path(full);
    EXPECT_FALSE(AppendPath(path.text, "123456789"));
    EXPECT_EQ(std::string(path.text), full);
}

// The root "C:\" keeps its backslash, since "C:" alone means the current folder of that drive. A
// path ending in kHyou gains a separator and loses only that one again.
TEST(Win32Paths, TrailingBackslashIsAddedAndRemovedAsACharacter) {
    struct Case { std::string path, added, removed; };
    const Case cases[] = {
        {"E:\\icons", "E:\\icons\\", "E:\\icons"},
        {"E:\\icons\\", "E:\\icons\\", "E:\\icons"},
        {"C:\\", "C:\\", "C:\\"},
        {"E:\\" + kHyou, "E:\\" + kHyou + "\\", "E:\\" + kHyou},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Buffer path(c.path);
        EXPECT_TRUE(AddTrailingSeparator(path.text));
        EXPECT_EQ(std::string(path.text), c.added);
        RemoveTrailingSeparator(path.text);
        EXPECT_EQ(std::string(path.text), c.removed);
        // Removal is tried on the original text as well, so that paths without a trailing
        // separator are shown to stay unchanged.
        Buffer untouched(c.path);
        RemoveTrailingSeparator(untouched.text);
        EXPECT_EQ(std::string(untouched.text), c.removed);
    }
    // With 259 bytes in use there is no room for another, so the call fails and changes nothing.
    const std::string full = "C:\\" + std::string(256, 'a');  // 259 bytes
    Buffer path(full);
    EXPECT_FALSE(AddTrailingSeparator(path.text));
    EXPECT_EQ(std::string(path.text), full);
}

// Only a dot behind the last separator starts an extension: "E:\x.y\Photo" gains ".ico" and its
// folder keeps the dot. For the same reason the 0x5C within kSo must not be taken for a separator.
TEST(Win32Paths, RenameChangesOnlyTheLastComponentsLastExtension) {
    struct Case { std::string path, renamed; };
    const Case cases[] = {
        {"E:\\icons\\trip\\Photo.JPG", "E:\\icons\\trip\\Photo.ico"},
        {"a.b.jpg", "a.b.ico"},
        {"E:\\x.y\\Photo", "E:\\x.y\\Photo.ico"},
        {"E:\\" + kSo + ".jpg", "E:\\" + kSo + ".ico"},
        {"E:\\x\\" + kHyou, "E:\\x\\" + kHyou + ".ico"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Buffer path(c.path);
        EXPECT_TRUE(RenameExtension(path.text, ".ico"));
        EXPECT_EQ(std::string(path.text), c.renamed);
    }
    // Without ".j" 257 bytes remain, and ".ico" would make 261. The room must be checked before
    // the old extension is cut, or a refused call would lose it.
    const std::string full = "C:\\" + std::string(254, 'a') + ".j";  // 259 bytes
    Buffer path(full);
    EXPECT_FALSE(RenameExtension(path.text, ".ico"));
    EXPECT_EQ(std::string(path.text), full);
}

// Both slashes separate components. A name without any, such as kSo with ".jpg", comes back whole,
// not from behind its 0x5C.
TEST(Win32Paths, FileNameIsTheLastComponentEvenBehindATrailByte) {
    struct Case { std::string path, name; };
    const Case cases[] = {
        {"E:\\icons\\Photo.jpg", "Photo.jpg"},
        {"E:/icons/Photo.jpg", "Photo.jpg"},
        {"E:\\" + kHyou + "\\" + kSo + ".jpg", kSo + ".jpg"},
        {kSo + ".jpg", kSo + ".jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(std::string(FileNameOf(c.path.c_str())), c.name);
    }
}

// One level up from "E:\icons" is the root with its backslash. In the last case the cut falls at
// the real separator and leaves kHyou complete, although the remaining path then ends in 0x5C.
TEST(Win32Paths, RemoveFileSpecCutsTheLastComponent) {
    struct Case { std::string path, folder; };
    const Case cases[] = {
        {"E:\\icons\\trip", "E:\\icons"},
        {"E:\\icons", "E:\\"},
        {"E:\\" + kHyou + "\\" + kSo, "E:\\" + kHyou},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Buffer path(c.path);
        RemoveFileSpec(path.text);
        EXPECT_EQ(std::string(path.text), c.folder);
    }
}

TEST(Win32Paths, MakeFolderPathCreatesDoubleByteFoldersWholeAndNothingElse) {
    // A scan of bytes stops behind both trail bytes 0x5C and also makes the
    // folders kHyou and kHyouji\kSo.
    TempFolder temp;
    const std::string top = Join(temp.path, kHyouji);
    const std::string leaf = Join(top, kSofuto);
    // The trailing backslash marks the last part as a folder too. Neither level exists yet, so one
    // call has to make both.
    ASSERT_TRUE(MakeFolderPath((leaf + "\\").c_str()));
    EXPECT_TRUE(IsFolder(leaf.c_str()));
    // The list is sorted by bytes, and '.' comes before the backslash, so the entry for ".."
    // stands ahead of the one for ".".
    EXPECT_EQ(ListedNames(Join(temp.path, "*.*")), (std::vector<std::string>{"..\\", ".\\", kHyouji + "\\"}));
    EXPECT_EQ(ListedNames(Join(top, "*.*")), (std::vector<std::string>{"..\\", ".\\", kSofuto + "\\"}));
    EXPECT_EQ(ListedNames(Join(leaf, "*.*")), (std::vector<std::string>{"..\\", ".\\"}));
    // Without the trailing backslash the last part is a file name.
    const std::string file = Join(Join(temp.path, "a"), "b");
    ASSERT_TRUE(MakeFolderPath(file.c_str()));
    EXPECT_TRUE(IsFolder(Join(temp.path, "a").c_str()));
    EXPECT_FALSE(PathExists(file.c_str()));
}

// Eight threads start with the same two missing parents and race to make them. A thread that finds
// a parent just made by another has to go on and count it as success.
TEST(Win32Paths, MakeFolderPathFromManyThreadsAtOnceMakesEveryFolder) {
    TempFolder temp;
    const std::string shared = Join(Join(temp.path, kHyouji), kSofuto);
    std::vector<std::string> leaves;
    for (int i = 0; i < 8; ++i) leaves.push_back(Join(Join(shared, std::to_string(i)), kSo) + "\\");
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    // The threads keep references to the strings in leaves, so the vector is filled before the
    // first one starts and is not changed until all are joined.
    for (const std::string& leaf : leaves) {
        threads.emplace_back([&made, &leaf] { made += MakeFolderPath(leaf.c_str()) ? 1 : 0; });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(made.load(), 8);
    for (const std::string& leaf : leaves) EXPECT_TRUE(IsFolder(leaf.c_str())) << leaf;
    EXPECT_EQ(ListedNames(Join(temp.path, "*.*")), (std::vector<std::string>{"..\\", ".\\", kHyouji + "\\"}));
}

TEST(Win32Paths, ModifiedNanosecondsCountFrom1970InStepsOf100) {
    TempFolder temp;
    const std::string path = Join(temp.path, "f.ico");
    // A missing file gives 0 instead of an error.
    EXPECT_EQ(FileModifiedNanoseconds(path.c_str()), 0);
    WriteText(path, "x");
    // 2020-01-01 00:00:00.7 UTC is 1577836800.7 s after 1970, and
    // 132223104007000000 ticks of 100 ns after 1601.
    const uint64_t ticks = 132223104007000000ULL;
    // FILETIME takes the low 32 bits first, then the high ones. The two epochs lie 11644473600 s
    // apart: 13222310400.7 s less that gives the 1577836800.7 s expected below.
    const FILETIME time = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    // The handle was opened with no sharing, so it is closed before the time is read back through
    // the path.
    CloseHandle(file);
    EXPECT_EQ(FileModifiedNanoseconds(path.c_str()), 1577836800700000000LL);
    EXPECT_EQ(FileModifiedNanoseconds(temp.path.c_str()), 0) << "a folder is no icon";
}

}  // namespace
