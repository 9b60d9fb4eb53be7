/*
 * Exercises the Windows file functions on real files and folders below a temporary folder: hidden
 * temporary files that replace their target, output folders held open while files are put into
 * them, and deletion through held handles. Most tests follow the life of a file, from creation
 * through writing and closing to replacement, and then list the folder to show that nothing else
 * was left behind. The tests of held folders probe them from outside while the handles are open,
 * and again or by listing after the handles are gone.
 */
#include "platform/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/test_files.h"

namespace {

// A path whose attributes cannot be read counts as not hidden. The explicit comparison is needed
// because INVALID_FILE_ATTRIBUTES has every bit set, the hidden one included.
bool IsHidden(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

// A folder below base whose path is exactly length bytes, made of parts of
// at most 100 bytes.
std::string MakeFolderOfLength(const std::string& base, size_t length) {
    // Each round adds a separator and at least one letter, so base must be at least two bytes
    // shorter than length. A base that is already longer comes back as it is, which the caller
    // finds by checking the size.
    std::string folder = base;
    while (folder.size() < length) {
        size_t part = std::min<size_t>(100, length - folder.size() - 1);
        // From 144 bytes to 246 there are 101 left behind the separator. A part of 100 would leave
        // one byte, enough for a separator but no letter, and the loop would stop growing the
        // path. With 99 the path reaches 244, and the last round adds a separator and one letter.
        if (length - folder.size() - 1 - part == 1) --part;  // leave no room for a separator alone
        folder = Join(folder, std::string(part, 'd'));
    }
    MakeFolders(folder);
    return folder;
}

// Follows one replacement from start to end. The temporary file must share the target's folder,
// and its hidden attribute must not pass to the finished target.
TEST(Win32Files, TemporaryFileIsHiddenBesideItsTargetAndReplacesItVisibly) {
    TempFolder temp;
    const std::string target = Join(temp.path, "Photo.ico");
    WriteText(target, "old");

    char tempPath[kMaxPath] = {};
    FILE* file = CreateTempFileBeside(target.c_str(), tempPath, sizeof tempPath);
    ASSERT_NE(file, nullptr);
    char folder[kMaxPath] = {};
    // RemoveFileSpec cuts in place, so it works on a copy; tempPath is still needed whole for the
    // replacement.
    snprintf(folder, sizeof folder, "%s", tempPath);
    RemoveFileSpec(folder);
    EXPECT_EQ(std::string(folder), temp.path);
    EXPECT_NE(std::string(tempPath), target);
    EXPECT_TRUE(IsHidden(tempPath));
    // A second one, while the first is open, gets a name of its own.
    char otherPath[kMaxPath] = {};
    FILE* other = CreateTempFileBeside(target.c_str(), otherPath, sizeof otherPath);
    ASSERT_NE(other, nullptr);
    EXPECT_STRNE(otherPath, tempPath);
    fclose(other);
    RemoveFile(otherPath);
    fputs("new", file);
    // Closing flushes the buffered text, so it comes before the replacement; otherwise the target
    // could be read back without "new".
    fclose(file);

    ASSERT_TRUE(ReplaceFileWith(tempPath, target.c_str()));
    const std::vector<uint8_t> bytes = ReadWholeFile(target);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
    EXPECT_FALSE(IsHidden(target));
    // The list holds the target alone, so the temporary file has been moved rather than copied,
    // and the second one is gone too.
    EXPECT_EQ(ListNames(temp.path), std::vector<std::string>{"Photo.ico"});
}

// A path may take 259 bytes before its terminator. A folder of 253, a separator and "a.ico" make
// 259 and still fit, with five bytes for the temporary name; a folder of 254 leaves four, too few
// for it.
TEST(Win32Files, EveryTargetThatFitsHasItsTemporaryFileInDeepFolders) {
    struct Case { size_t folderBytes; const char* name; bool made; };
    const Case cases[] = {
        {240, "Photo.ico", true},
        {246, "a.ico", true},
        {250, "a.ico", true},
        {253, "a.ico", true},  // the target takes all 259 bytes
        {254, ".ico", false},  // the target fits, but no name of ours is that short
        {254, "a.ico", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folderBytes << " " << c.name);
        TempFolder temp;
        const std::string folder = MakeFolderOfLength(temp.path, c.folderBytes);
        ASSERT_EQ(folder.size(), c.folderBytes);
        const std::string target = Join(folder, c.name);
        // Twice the usual size, so that a refusal or a short name comes from the limit on paths
        // and not from a full buffer.
        char tempPath[2 * kMaxPath] = {};
        FILE* file = CreateTempFileBeside(target.c_str(), tempPath, sizeof tempPath);
        EXPECT_EQ(file != nullptr, c.made);
        if (file == nullptr) {
            // A failed call leaves an empty path and no file, so the caller has nothing to clean
            // up.
            EXPECT_STREQ(tempPath, "");
            EXPECT_TRUE(ListNames(folder).empty());
            continue;
        }
        EXPECT_LT(strlen(tempPath), kMaxPath);
        EXPECT_TRUE(IsHidden(tempPath));
        fputs("icon", file);
        fclose(file);
        ASSERT_TRUE(ReplaceFileWith(tempPath, target.c_str()));
        EXPECT_EQ(ListNames(folder), std::vector<std::string>{c.name});
    }
}

TEST(Win32Files, NoTemporaryFileWithoutAFolderOrRoomForItsName) {
    TempFolder temp;
    char tempPath[kMaxPath] = {};
    EXPECT_EQ(CreateTempFileBeside(Join(Join(temp.path, "missing"), "a.ico").c_str(), tempPath, sizeof tempPath),
              nullptr);
    // Eight bytes cannot hold the path, although the folder exists and could take the file. The
    // listing below shows that no file stays behind under a name the caller was never told.
    char tooSmall[8] = {};
    EXPECT_EQ(CreateTempFileBeside(Join(temp.path, "a.ico").c_str(), tooSmall, sizeof tooSmall), nullptr);
    EXPECT_TRUE(ListNames(temp.path).empty());
}

TEST(Win32Files, ADeviceIsNoRegularFile) {
    TempFolder temp;
    // The device, whatever folder or extension its name has.
    for (const std::string& device : {std::string("NUL"), Join(temp.path, "NUL.jpg")}) {
        SCOPED_TRACE(device);
        FileError error;
        EXPECT_EQ(OpenRegularFile(device.c_str(), &error, nullptr), nullptr);
        // The problem is checked as well as the null result, since a name that merely could not be
        // opened would also give null.
        EXPECT_EQ(error.problem, FileProblem::kNotRegularFile);
    }
}

TEST(Win32Files, FailedReplacementLeavesBothFiles) {
    TempFolder temp;
    // The target's folder does not exist, so the move has nowhere to go.
    const std::string target = Join(Join(temp.path, "missing"), "a.ico");
    const std::string source = Join(temp.path, "t.tmp");
    WriteText(source, "new");
    EXPECT_FALSE(ReplaceFileWith(source.c_str(), target.c_str()));
    // After a failure the source still belongs to the caller, who can try again or remove it, as
    // happens next.
    EXPECT_TRUE(FileExists(source));
    RemoveFile(source.c_str());
    EXPECT_FALSE(FileExists(source));
}

TEST(Win32Files, FolderFoldsCase_AsWindowsOwnFileSystemsDo) {
    TempFolder temp;
    EXPECT_TRUE(FolderFoldsCase(temp.path.c_str()));
}

// The entries of folder but "." and "..", by their names in the code page.
std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data = {};
    HANDLE find = FindFirstFileA(Join(folder, "*").c_str(), &data);
    // FindFirstFileA has already filled data with the first entry, so the body runs before
    // FindNextFileA is asked for another. A folder that cannot be listed gives an empty result,
    // the same as an empty folder.
    for (bool more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileA(find, &data) != FALSE) {
        if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0) names.push_back(data.cFileName);
    }
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    // The order of a listing depends on the file system; sorting makes it comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the folder can be opened as a rename or a removal opens it.
bool CanBeRenamed(const std::string& folder) {
    // Asking for DELETE access fails while another handle is open that does not share deletion.
    // This call shares everything itself, so it does not fail over what others were granted.
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder; a path that does not
    // exist also gives false.
    HANDLE handle = CreateFileA(folder.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

TEST(Win32Files, OutputFoldersAreMadeWholeAndHeldSoThatNoneCanBeSwapped) {
    // Both names end in a trail byte 0x5C: no folder is cut behind it.
    const std::string hyouji = "\x95\x5C\x8E\xA6";          // display
    const std::string sofuto = "\x83\x5C\x83\x74\x83\x67";  // software
    TempFolder temp;
    const std::string out = Join(temp.path, "out");
    const std::string leaf = Join(Join(out, hyouji), sofuto);
    OutputFolder folder;
    FileError error;
    // Results are gathered first and checked only after CloseOutputFolder. A failing ASSERT
    // returns from the test at once, and a folder still held could then not be removed with the
    // temporary one.
    const bool opened = OpenOutputFolder(out.c_str(), (hyouji + "\\" + sofuto).c_str(), &folder, &error);
    // Held: what a swap for a link begins with, a rename, cannot open them.
    const bool heldTop = !CanBeRenamed(Join(out, hyouji));
    const bool heldLeaf = !CanBeRenamed(leaf);
    char tempName[kMaxPath] = {};
    FILE* file = opened ? CreateTempFileIn(folder, tempName, sizeof tempName, &error) : nullptr;
    // The order of this chain counts: the text is written, the file closed, and only then is it
    // given its final name.
    const bool written = file != nullptr && fputs("icon", file) >= 0 && fclose(file) == 0 &&
                         ReplaceFileIn(folder, tempName, "a.ico", &error);
    // Copied before the close, so that the check below does not depend on what closing does to the
    // structure.
    const std::string path = folder.path;
    CloseOutputFolder(&folder);

    ASSERT_TRUE(opened);
    EXPECT_EQ(path, leaf);
    // A path cut at a byte 0x5C inside a character would have left a second folder beside this
    // one.
    EXPECT_EQ(EntriesOf(out), std::vector<std::string>{hyouji});
    EXPECT_TRUE(heldTop);
    EXPECT_TRUE(heldLeaf);
    // The name comes without a folder, because it is meant relative to the held one.
    EXPECT_EQ(strchr(tempName, '\\'), nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(EntriesOf(leaf), std::vector<std::string>{"a.ico"});
    // With the hold gone the same probe succeeds, which shows that the earlier refusals came from
    // the hold and not from the path.
    EXPECT_TRUE(CanBeRenamed(leaf));
}

// What a swap between judging and removing begins with, a rename of the
// folder or of the file, cannot open either while --delete holds them; the
// file goes through its handle, the emptied folder through its own.
TEST(Win32Files, FoldersAndFilesHeldForDeletionCannotBeSwapped) {
    TempFolder temp;
    const std::string out = Join(temp.path, "out");
    const std::string folderPath = Join(out, "a");
    const std::string filePath = Join(folderPath, "x.ico");
    MakeFolders(folderPath);
    WriteText(filePath, "the icon");
    HeldFolder root;
    HeldFolder folder;
    FileToDelete file;
    FileError error;
    // Each step starts from the handle of the one before: the root by its path, the folder within
    // the root, the file within the folder.
    ASSERT_TRUE(HoldOutputRoot(out.c_str(), &root, &error));
    ASSERT_TRUE(HoldFolderIn(root, "a", &folder, &error));
    ASSERT_TRUE(OpenFileToDelete(folder, "x.ico", 16, &file, &error));
    const bool folderHeld = !CanBeRenamed(folderPath);
    // The file is tested twice, by the probe and by a real move to another folder, which would
    // leave "y" in out if it went through.
    const bool fileHeld = !CanBeRenamed(filePath) && !MoveFileExA(filePath.c_str(), Join(out, "y").c_str(), 0);
    // The file goes first, since Windows removes only empty folders, and the root is released last
    // because both deletions work below it.
    const bool fileDeleted = DeleteOpenedFile(folder, "x.ico", &file, &error);
    const bool folderDeleted = DeleteHeldFolder(root, "a", &folder, &error);
    ReleaseHeldFolder(&root);
    EXPECT_TRUE(folderHeld);
    EXPECT_TRUE(fileHeld);
    EXPECT_TRUE(fileDeleted);
    EXPECT_TRUE(folderDeleted);
    EXPECT_TRUE(EntriesOf(out).empty());
}

TEST(Win32Files, ALinkWhereAnOutputFolderShouldBeIsRefused) {
    TempFolder temp;
    const std::string out = Join(temp.path, "out");
    const std::string elsewhere = Join(temp.path, "elsewhere");
    MakeFolders(out);
    MakeFolders(elsewhere);
    const std::string link = Join(out, "a");
    // Making a symbolic link needs a privilege or developer mode, even with the unprivileged flag,
    // so a refusal skips the test instead of failing it.
    if (!CreateSymbolicLinkA(link.c_str(), elsewhere.c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "no symbolic link can be made here";
    }
    // GetFileAttributesA reports on the link itself and does not follow it, so a real link shows
    // the reparse point attribute.
    const DWORD attributes = GetFileAttributesA(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        GTEST_SKIP() << "this system shows a symbolic link as the folder it names";
    }
    OutputFolder folder;
    FileError error;
    // The link is the first part of the path and "b" would come below it. The empty listing at the
    // end shows that no "b" was made through the link.
    EXPECT_FALSE(OpenOutputFolder(out.c_str(), "a\\b", &folder, &error));
    EXPECT_EQ(error.problem, FileProblem::kFolderIsLink);
    // Closing is done after a failed open too, so callers need not tell the two cases apart.
    CloseOutputFolder(&folder);
    EXPECT_TRUE(ListNames(elsewhere).empty());
}

}  // namespace
