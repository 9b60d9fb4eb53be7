// Whether a folder's file system folds letter case, asked of its entries
// first and, only where none answers, of a temporary file made and removed.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"

namespace {

// The nearest folder of path, or above it, that exists ("." for a relative
// path none of whose folders does).
std::string NearestFolder(const char* path) {
    std::string folder = path;
    struct stat info {};
    while (!folder.empty() && !(stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? "" : folder.substr(0, slash == 0 ? 1 : slash);
    }
    return folder.empty() ? "." : folder;
}

// 1 when the name of an entry of folder with each ASCII letter's case
// swapped names that entry itself, 0 when it names another or none, -1 when
// name has no letter or cannot be looked at.
int TwinIsItself(const std::string& folder, const char* name) {
    std::string twin = name;
    for (char& c : twin) {
        const unsigned char letter = static_cast<unsigned char>(c);
        c = static_cast<char>(islower(letter) ? toupper(letter) : tolower(letter));
    }
    struct stat entry {};
    struct stat found {};
    if (twin == name || lstat((folder + "/" + name).c_str(), &entry) != 0) return -1;
    if (lstat((folder + "/" + twin).c_str(), &found) != 0) return errno == ENOENT ? 0 : -1;
    return entry.st_dev == found.st_dev && entry.st_ino == found.st_ino ? 1 : 0;
}

// TwinIsItself of the first entry of folder that answers, so that a folder
// that holds anything is asked without a write; -1 when none does.
int AnswerFromAnEntry(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    int answer = -1;
    for (const dirent* entry = listing ? readdir(listing) : nullptr; entry != nullptr && answer < 0;
         entry = readdir(listing)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            answer = TwinIsItself(folder, entry->d_name);
        }
    }
    if (listing != nullptr) closedir(listing);
    return answer;
}

}  // namespace

bool FolderFoldsCase(const char* folder, bool mayWrite) {
    const std::string nearest = NearestFolder(folder);
    const int answer = AnswerFromAnEntry(nearest);
    if (answer >= 0) return answer == 1;
    char tempPath[2 * 4096] = {};
    FILE* file = mayWrite ? CreateTempFileBeside((nearest + "/probe").c_str(), tempPath, sizeof tempPath) : nullptr;
    if (file == nullptr) return true;
    fclose(file);
    const int folds = TwinIsItself(nearest, FileNameOf(tempPath));
    unlink(tempPath);
    return folds != 0;
}
