// The POSIX backend's files where a file system has its say: whether names
// fold, links where output folders should be, and what killed runs left.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/test_files.h"

namespace {

TEST(FolderFoldsCase, ACaseSensitiveFolderSaysSo_AskingAnEntryOrAProbeItRemoves) {
    const struct {
        const char* label;
        std::vector<std::string> entries;
        const char* asked;  // below the folder; a missing one is answered for by the folder
        bool mayWrite;
        bool folds;
    } kCases[] = {
        {"an empty folder, through a probe", {}, "", true, false},
        {"a folder yet to be made, by the one it will be made in", {}, "new/deeper", true, false},
        {"a folder holding a name with letters, without a write", {"123", "Photo.ico"}, "", false, false},
        {"an empty folder, when nothing may be written: cannot tell", {}, "", false, true},
        {"names without letters tell nothing", {"123"}, "", false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        for (const std::string& entry : c.entries) WriteText(Join(temp.path, entry), "x");
        EXPECT_EQ(FolderFoldsCase(Join(temp.path, Native(c.asked)).c_str(), c.mayWrite), c.folds);
        std::vector<std::string> expected = c.entries;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListNames(temp.path), expected);
    }
}

// Writes text as name in folder the way an icon is written.
bool WriteInto(const OutputFolder& folder, const char* name, const std::string& text) {
    char tempName[kMaxPath] = {};
    FileError error;
    FILE* file = CreateTempFileIn(folder, tempName, sizeof tempName, &error);
    if (file == nullptr) return false;
    const bool written = fputs(text.c_str(), file) >= 0;
    return fclose(file) == 0 && written && ReplaceFileIn(folder, tempName, name, &error);
}

std::string TextOf(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(OpenOutputFolder, ALinkBelowTheRootIsRefused_TheRootItselfMayBeOne) {
    TempFolder temp;
    const std::string out = Join(temp.path, "out");
    const std::string elsewhere = Join(temp.path, "elsewhere");
    MakeFolders(out);
    MakeFolders(elsewhere);
    ASSERT_EQ(symlink(elsewhere.c_str(), Join(out, "a").c_str()), 0);
    MakeFolders(Join(out, "real"));
    ASSERT_EQ(symlink(elsewhere.c_str(), Join(Join(out, "real"), "deeper").c_str()), 0);
    const std::string linkedRoot = Join(temp.path, "linked-out");
    ASSERT_EQ(symlink(out.c_str(), linkedRoot.c_str()), 0);

    const struct {
        const char* label;
        std::string root;
        const char* relativeFolder;
        bool opens;
    } kCases[] = {
        {"a link right below the root", out, "a", false},
        {"a link on the way down", out, "a/b", false},
        {"a link deeper down", out, "real/deeper", false},
        {"folders that are missing are made", out, "new/newer", true},
        {"a root that is a link, as the user gave it", linkedRoot, "real", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        OutputFolder folder;
        FileError error;
        EXPECT_EQ(OpenOutputFolder(c.root.c_str(), c.relativeFolder, &folder, &error), c.opens);
        if (c.opens) {
            EXPECT_TRUE(WriteInto(folder, "x.ico", c.label));
            EXPECT_EQ(TextOf(Join(Join(out, Native(c.relativeFolder)), "x.ico")), c.label);
        } else {
            EXPECT_EQ(error.problem, FileProblem::kFolderIsLink);
            EXPECT_EQ(FileErrorText(error), "output folder is a link");
        }
        CloseOutputFolder(&folder);
    }
    EXPECT_TRUE(ListNames(elsewhere).empty());
    EXPECT_FALSE(PathExists(Join(elsewhere, "b").c_str()));
}

TEST(OpenOutputFolder, AFolderSwappedForALinkAfterItWasOpened_TheIconStaysInside) {
    TempFolder temp;
    const std::string out = Join(temp.path, "out");
    const std::string elsewhere = Join(temp.path, "elsewhere");
    MakeFolders(elsewhere);
    WriteText(Join(elsewhere, "x.ico"), "a stranger's file");
    OutputFolder folder;
    FileError error;
    ASSERT_TRUE(OpenOutputFolder(out.c_str(), "a", &folder, &error));
    // What the run would meet between making the folder and renaming the icon.
    ASSERT_EQ(rename(Join(out, "a").c_str(), Join(out, "moved").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), Join(out, "a").c_str()), 0);

    EXPECT_TRUE(WriteInto(folder, "x.ico", "the icon"));
    CloseOutputFolder(&folder);

    EXPECT_EQ(TextOf(Join(elsewhere, "x.ico")), "a stranger's file");
    EXPECT_EQ(ListNames(elsewhere), std::vector<std::string>{"x.ico"});
    EXPECT_EQ(TextOf(Join(Join(out, "moved"), "x.ico")), "the icon");
}

// The removal's own steps, with what a swap does between them: a folder
// of OUT exchanged for a link after it was held, a file exchanged for
// another or for a link after it was judged. Nothing outside the root goes.
TEST(HeldFolder, SwappedBetweenJudgingAndRemoving_NothingOutsideTheRootGoes) {
    TempFolder temp;
    const std::string out = Join(temp.path, "out");
    const std::string elsewhere = Join(temp.path, "elsewhere");
    MakeFolders(Join(out, "a"));
    MakeFolders(elsewhere);
    for (const char* name : {"x.ico", "y.ico", "z.ico"}) {
        WriteText(Join(Join(out, "a"), name), "the icon");
        WriteText(Join(elsewhere, name), "a stranger's file");
    }
    HeldFolder root;
    HeldFolder folder;
    FileError error;
    ASSERT_TRUE(HoldOutputRoot(out.c_str(), &root, &error));
    ASSERT_TRUE(HoldFolderIn(root, "a", &folder, &error));
    FileToDelete x;
    FileToDelete y;
    FileToDelete z;
    ASSERT_TRUE(OpenFileToDelete(folder, "x.ico", 8, &x, &error));
    ASSERT_TRUE(OpenFileToDelete(folder, "y.ico", 8, &y, &error));
    ASSERT_TRUE(OpenFileToDelete(folder, "z.ico", 8, &z, &error));
    // The folder judged is now elsewhere's link; inside it, y is another
    // file and z a link to a stranger's.
    const std::string moved = Join(out, "moved");
    ASSERT_EQ(rename(Join(out, "a").c_str(), moved.c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), Join(out, "a").c_str()), 0);
    ASSERT_EQ(rename(Join(moved, "y.ico").c_str(), Join(moved, "y.old").c_str()), 0);
    WriteText(Join(moved, "y.ico"), "written since");
    ASSERT_EQ(unlink(Join(moved, "z.ico").c_str()), 0);
    ASSERT_EQ(symlink(Join(elsewhere, "z.ico").c_str(), Join(moved, "z.ico").c_str()), 0);

    EXPECT_TRUE(DeleteOpenedFile(folder, "x.ico", &x, &error));
    EXPECT_FALSE(DeleteOpenedFile(folder, "y.ico", &y, &error));
    EXPECT_EQ(FileErrorText(error), "changed since it was judged");
    EXPECT_FALSE(DeleteOpenedFile(folder, "z.ico", &z, &error));
    EXPECT_EQ(error.problem, FileProblem::kChangedSinceJudged);
    // The folder that was judged is no longer at its name: it stays.
    EXPECT_FALSE(DeleteHeldFolder(root, "a", &folder, &error));
    EXPECT_EQ(error.problem, FileProblem::kChangedSinceJudged);
    ReleaseHeldFolder(&root);

    EXPECT_EQ(ListNames(elsewhere), (std::vector<std::string>{"x.ico", "y.ico", "z.ico"}));
    for (const char* name : {"x.ico", "y.ico", "z.ico"}) EXPECT_EQ(TextOf(Join(elsewhere, name)), "a stranger's file");
    EXPECT_EQ(ListNames(moved), (std::vector<std::string>{"y.ico", "y.old", "z.ico"}));
    EXPECT_EQ(TextOf(Join(moved, "y.ico")), "written since");
}

// A link where a folder or an icon of OUT should be is never held nor
// opened: what it leads to is not the run's.
TEST(HeldFolder, ALinkIsNeitherHeldNorOpened) {
    TempFolder temp;
    const std::string out = Join(temp.path, "out");
    const std::string elsewhere = Join(temp.path, "elsewhere");
    MakeFolders(out);
    MakeFolders(elsewhere);
    WriteText(Join(elsewhere, "x.ico"), "a stranger's file");
    ASSERT_EQ(symlink(elsewhere.c_str(), Join(out, "a").c_str()), 0);
    ASSERT_EQ(symlink(Join(elsewhere, "x.ico").c_str(), Join(out, "x.ico").c_str()), 0);
    ASSERT_EQ(mkfifo(Join(out, "fifo.ico").c_str(), 0600), 0);
    HeldFolder root;
    HeldFolder folder;
    FileToDelete file;
    FileError error;
    ASSERT_TRUE(HoldOutputRoot(out.c_str(), &root, &error));
    EXPECT_FALSE(HoldFolderIn(root, "a", &folder, &error));
    EXPECT_EQ(error.problem, FileProblem::kFolderIsLink);
    EXPECT_FALSE(OpenFileToDelete(root, "x.ico", 8, &file, &error));
    EXPECT_FALSE(OpenFileToDelete(root, "fifo.ico", 8, &file, &error));
    EXPECT_EQ(error.problem, FileProblem::kNotRegularFile);
    ReleaseHeldFolder(&root);
    EXPECT_EQ(TextOf(Join(elsewhere, "x.ico")), "a stranger's file");
}

// A process that has ended, its number not yet given to another: waited
// for, so that it is gone, not a zombie.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// This host as the program names its temporary files: the part of a new
// one's name between ".tilemint-" and "-PID-".
std::string OwnHostTag(const std::string& folder) {
    char tempPath[4096] = {};
    FILE* file = CreateTempFileBeside(Join(folder, "probe").c_str(), tempPath, sizeof tempPath);
    if (file == nullptr) return "";
    fclose(file);
    RemoveFile(tempPath);
    const std::string name = FileNameOf(tempPath);
    const std::string own = "-" + std::to_string(getpid()) + "-";
    const size_t start = std::string(".tilemint-").size();
    return name.substr(start, name.rfind(own) - start);
}

std::string TempNameOf(const std::string& host, pid_t pid) {
    return ".tilemint-" + host + "-" + std::to_string(pid) + "-7.tmp";
}

TEST(OpenOutputFolder, RemovesWhatEndedRunsOfThisHostLeft_NotALiveOnesNorAnotherHosts) {
    TempFolder temp;
    const std::string host = OwnHostTag(temp.path);
    ASSERT_FALSE(host.empty());
    const pid_t ended = EndedProcess();
    // A live process: a child that waits until the test is done with it.
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    const pid_t live = fork();
    if (live == 0) {
        char byte;
        close(hold[1]);
        _exit(read(hold[0], &byte, 1) < 0 ? 1 : 0);
    }
    close(hold[0]);

    const std::string folder = Join(temp.path, "out");
    MakeFolders(folder);
    const std::string left = TempNameOf(host, ended);
    const std::vector<std::string> kept = {
        TempNameOf(host, live),
        TempNameOf("other-" + host, ended),
        TempNameOf(host, getpid()),
        ".tilemint-" + std::to_string(ended) + "-7.tmp",  // no host: whose it was cannot be told
        "photo.ico",
    };
    for (const std::string& name : kept) WriteText(Join(folder, name), "x");
    WriteText(Join(folder, left), std::string(300, 'x'));

    OutputFolder opened;
    FileError error;
    EXPECT_TRUE(OpenOutputFolder(temp.path.c_str(), "out", &opened, &error));
    CloseOutputFolder(&opened);
    close(hold[1]);
    waitpid(live, nullptr, 0);

    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListNames(folder), expected);
}

}  // namespace
