// What both builds say of a file that failed: errno values, which the window
// build's backend makes of its system's codes, and their words from one table,
// so that a record reads the same whichever build wrote it.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/files.h"

namespace {

// The failures a run meets: what it tells apart in each, and the words of
// Linux's C library for it, in lower case. Any other error is kOther, with
// its C library's own words.
struct KnownError {
    int errorNumber;
    FileProblem problem;
    const char* words;
};
constexpr KnownError kKnownErrors[] = {
    {ENOENT, FileProblem::kNoSuchFile, "no such file or directory"},
    {EMFILE, FileProblem::kTooManyOpenFiles, "too many open files"},
    {ENFILE, FileProblem::kTooManyOpenFiles, "too many open files in system"},
    {EACCES, FileProblem::kOther, "permission denied"},
    {EPERM, FileProblem::kOther, "operation not permitted"},
    {ENOSPC, FileProblem::kOther, "no space left on device"},
    {EROFS, FileProblem::kOther, "read-only file system"},
    {ENAMETOOLONG, FileProblem::kOther, "file name too long"},
    {EISDIR, FileProblem::kOther, "is a directory"},
    {ENOTDIR, FileProblem::kOther, "not a directory"},
    {EEXIST, FileProblem::kOther, "file exists"},
    {ENOMEM, FileProblem::kOther, "cannot allocate memory"},
    {EIO, FileProblem::kOther, "input/output error"},
    {EFBIG, FileProblem::kOther, "file too large"},
};

// The errors of LeavesNoRoomToWrite. The window build's C library has no
// quota error; its system's "disk full" codes are ENOSPC.
constexpr int kNoRoomErrors[] = {
    ENOSPC,
    EROFS,
#ifdef EDQUOT
    EDQUOT,
#endif
};

const KnownError* FindKnownError(int errorNumber) {
    for (const KnownError& known : kKnownErrors) {
        if (known.errorNumber == errorNumber) return &known;
    }
    return nullptr;
}

// strerror's text with its first letter made small, as the table's are:
// "Disk quota exceeded" reads "cannot write: disk quota exceeded".
std::string LibraryWords(int errorNumber) {
    std::string words = std::strerror(errorNumber);
    if (words.size() > 1 && std::isupper(static_cast<unsigned char>(words[0])) &&
        std::islower(static_cast<unsigned char>(words[1]))) {
        words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    }
    return words;
}

}  // namespace

FileError FileErrorOf(int errorNumber) {
    FileError error;
    error.errorNumber = errorNumber;
    if (errorNumber == 0) return error;
    const KnownError* known = FindKnownError(errorNumber);
    error.problem = known != nullptr ? known->problem : FileProblem::kOther;
    return error;
}

bool LeavesNoRoomToWrite(const FileError& error) {
    for (const int errorNumber : kNoRoomErrors) {
        if (error.errorNumber == errorNumber) return true;
    }
    return false;
}

std::string FileErrorText(const FileError& error) {
    if (error.problem == FileProblem::kNotRegularFile) return "not a regular file";
    if (error.problem == FileProblem::kFolderIsLink) return "output folder is a link";
    if (error.problem == FileProblem::kChangedSinceJudged) return "changed since it was judged";
    if (error.errorNumber == 0) return "";
    const KnownError* known = FindKnownError(error.errorNumber);
    return known != nullptr ? known->words : LibraryWords(error.errorNumber);
}
