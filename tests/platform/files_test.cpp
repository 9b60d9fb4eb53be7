// The file seam as both backends answer it: which files open to be read,
// and the words a failure is recorded with, the same in both builds.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/test_files.h"

namespace {

TEST(OpenRegularFile, OnlyARegularFileOpensWithItsSizeAndTime_OtherwiseItSaysWhy) {
    TempFolder temp;
    const std::string file = Join(temp.path, "photo.jpg");
    WriteText(file, "bytes");
    const struct {
        const char* label;
        std::string path;
        FileProblem problem;
        const char* words;
    } kCases[] = {
        {"regular file", file, FileProblem::kNone, ""},
        {"missing", Join(temp.path, "gone.jpg"), FileProblem::kNoSuchFile, "no such file or directory"},
        {"in a missing folder", Join(Join(temp.path, "gone"), "a.jpg"), FileProblem::kNoSuchFile,
         "no such file or directory"},
        {"folder", temp.path, FileProblem::kNotRegularFile, "not a regular file"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        FileError error;
        error.problem = FileProblem::kOther;  // each outcome says what it found
        FileFacts facts;
        FILE* opened = OpenRegularFile(c.path.c_str(), &error, &facts);
        EXPECT_EQ(opened != nullptr, c.problem == FileProblem::kNone);
        EXPECT_EQ(error.problem, c.problem);
        EXPECT_EQ(FileErrorText(error), c.words);
        if (opened == nullptr) continue;
        // What the path's own question says, with no question of its own.
        EXPECT_EQ(facts.sizeBytes, 5);
        EXPECT_EQ(facts.modifiedNanoseconds, FileModifiedNanoseconds(c.path.c_str()));
        // The comparison above would also pass if both calls answered 0, so the time must be a
        // real one.
        EXPECT_NE(facts.modifiedNanoseconds, 0);
        char bytes[8] = {};
        // Eight bytes are asked for and five come, which shows reading starts at the beginning and
        // ends with the file. The three bytes left at zero end the string compared next.
        EXPECT_EQ(fread(bytes, 1, sizeof bytes, opened), 5u);
        EXPECT_EQ(std::string(bytes), "bytes");
        fclose(opened);
    }
}

TEST(OpenRegularFile, TellsTheSizeOfTheFileItOpened) {
    TempFolder folder;
    // Size 0 must still open, since an empty file is no failure, and 70000 is more than 16 bits
    // can hold. Each round writes the same path again, so the size told must be that of the file
    // as it is now.
    for (const size_t size : {size_t{0}, size_t{1}, size_t{70000}}) {
        SCOPED_TRACE(size);
        const std::string path = Join(folder.path, "p.jpg");
        WriteText(path, std::string(size, 'x'));
        FileError error;
        FileFacts facts;
        FILE* file = OpenRegularFile(path.c_str(), &error, &facts);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(facts.sizeBytes, static_cast<int64_t>(size));
        std::fclose(file);
    }
}

TEST(FileErrorText, TheCommonFailuresInOneWordingOthersInTheLibrarysLowerCase) {
    const struct {
        int errorNumber;
        FileProblem problem;
        const char* words;
    } kCases[] = {
        {0, FileProblem::kNone, ""},
        {ENOENT, FileProblem::kNoSuchFile, "no such file or directory"},
        {EMFILE, FileProblem::kTooManyOpenFiles, "too many open files"},
        {ENFILE, FileProblem::kTooManyOpenFiles, "too many open files in system"},
        {ENOSPC, FileProblem::kOther, "no space left on device"},
        {EACCES, FileProblem::kOther, "permission denied"},
        {EROFS, FileProblem::kOther, "read-only file system"},
    };
    // EMFILE and ENFILE share a problem but not their words, and so do the kOther rows, so the
    // text has to follow the error number and not the problem alone.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.words);
        const FileError error = FileErrorOf(c.errorNumber);
        EXPECT_EQ(error.problem, c.problem);
        EXPECT_EQ(FileErrorText(error), c.words);
    }
    // EDOM has no row above, and its wording is the library's own, so only its form is checked:
    // some text, with no capital first.
    const std::string other = FileErrorText(FileErrorOf(EDOM));
    // An empty text would slip through the next check, as other[0] is then the terminating zero
    // and no capital.
    ASSERT_FALSE(other.empty());
    EXPECT_FALSE(std::isupper(static_cast<unsigned char>(other[0]))) << other;
}

TEST(CreateTempFileBeside, WithoutItsFolder_SaysNoSuchFile) {
    TempFolder temp;
    // Twice kMaxPath leaves room for the name, so the null below comes from the missing folder and
    // not from a short buffer.
    char tempPath[2 * kMaxPath] = {};
    FileError error;
    EXPECT_EQ(CreateTempFileBeside(Join(Join(temp.path, "gone"), "a.ico").c_str(), tempPath, sizeof tempPath, &error),
              nullptr);
    EXPECT_EQ(FileErrorText(error), "no such file or directory");
    const std::string source = Join(temp.path, "t.tmp");
    WriteText(source, "new");
    EXPECT_FALSE(ReplaceFileWith(source.c_str(), Join(Join(temp.path, "gone"), "a.ico").c_str(), &error));
    EXPECT_EQ(FileErrorText(error), "no such file or directory");
}

// Steps of 100 ns, which both builds' file systems here keep: what is set
// is what is read, before 1970 too.
TEST(SetFileModifiedNanoseconds, TheTimeSetIsTheTimeRead) {
    TempFolder temp;
    const std::string path = Join(temp.path, "a.ico");
    WriteText(path, "icon");
    // The first time ends in 700 ns, seven steps. The last is 100 ns after -86400 s: as whole
    // seconds and a rest it is -86400 s and 100 ns when rounded down, while division toward zero
    // gives -86399 s and a negative rest.
    for (const int64_t time : {int64_t{1356998400123456700}, int64_t{1000000000}, int64_t{-86399999999900}}) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(SetFileModifiedNanoseconds(path.c_str(), time));
        EXPECT_EQ(FileModifiedNanoseconds(path.c_str()), time);
    }
    EXPECT_FALSE(SetFileModifiedNanoseconds(Join(temp.path, "missing.ico").c_str(), 1000000000));
    EXPECT_GE(ModifiedTimeStepNanoseconds(path.c_str()), 1);
}

}  // namespace

// Callback for ListHeldFolder, whose context must be the string vector to fill. A folder's name
// gets a trailing slash, so one list of names shows the kinds too.
void KeepName(void* context, const FolderEntry& entry) {
    static_cast<std::vector<std::string>*>(context)->push_back(entry.name + std::string(
        (entry.attributes & kAttributeFolder) != 0 ? "/" : ""));
}

// Through held folders: a file goes, an empty folder goes; a folder that
// holds something, a folder taken for a file and what is not there stay,
// and say why.
TEST(HeldFolder, RemovesAFileOrAnEmptyFolderOtherwiseSaysWhy) {
    TempFolder temp;
    WriteText(Join(temp.path, "a.ico"), "icon bytes");
    MakeFolders(Join(temp.path, "empty"));
    MakeFolders(Join(temp.path, "full"));
    WriteText(Join(Join(temp.path, "full"), "kept.ico"), "x");
    HeldFolder root;
    FileError error;
    ASSERT_TRUE(HoldOutputRoot(temp.path.c_str(), &root, &error));
    std::vector<std::string> names;
    EXPECT_TRUE(ListHeldFolder(root, KeepName, &names, &error));
    // The order of a folder listing is not fixed, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.ico", "empty/", "full/"}));

    FileToDelete file;
    // Asks for the first 4 of the file's 10 bytes: head holds just "icon", while sizeBytes still
    // counts the whole file.
    ASSERT_TRUE(OpenFileToDelete(root, "a.ico", 4, &file, &error));
    EXPECT_EQ(std::string(file.head.begin(), file.head.end()), "icon");
    EXPECT_EQ(file.sizeBytes, 10u);
    EXPECT_TRUE(DeleteOpenedFile(root, "a.ico", &file, &error));
    EXPECT_FALSE(FileExists(Join(temp.path, "a.ico")));
    HeldFolder folder;
    ASSERT_TRUE(HoldFolderIn(root, "empty", &folder, &error));
    EXPECT_TRUE(DeleteHeldFolder(root, "empty", &folder, &error));
    EXPECT_FALSE(IsFolder(Join(temp.path, "empty").c_str()));
    ASSERT_TRUE(HoldFolderIn(root, "full", &folder, &error));
    // kept.ico is still inside, so the deletion must fail and leave it. Only a nonzero error
    // number is asked for below, not a particular one.
    EXPECT_FALSE(DeleteHeldFolder(root, "full", &folder, &error));
    EXPECT_TRUE(FileExists(Join(Join(temp.path, "full"), "kept.ico")));
    EXPECT_NE(error.errorNumber, 0);
    EXPECT_FALSE(OpenFileToDelete(root, "full", 4, &file, &error));
    EXPECT_EQ(error.problem, FileProblem::kNotRegularFile);
    EXPECT_FALSE(OpenFileToDelete(root, "a.ico", 4, &file, &error));
    EXPECT_EQ(error.problem, FileProblem::kNoSuchFile);
    // Releasing gives up the hold and deletes nothing, as the check after it shows.
    ReleaseHeldFolder(&root);
    EXPECT_TRUE(IsFolder(Join(temp.path, "full").c_str()));
}
