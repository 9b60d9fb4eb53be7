// Paths on '/', with the semantics the Windows build gets from SHLWAPI and
// KERNEL32, so both builds agree on every case, and the system's own limit:
// PATH_MAX bytes for a path, NAME_MAX for a name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/glob.h"
#include "platform/path_join.h"
#include "platform/paths.h"
#include "platform/text.h"

const char kPathSeparator = '/';

bool EndsWithSeparator(const char* path) {
    const size_t length = strlen(path);
    return length > 0 && path[length - 1] == '/';
}

namespace {

// Copies text into dest when it fits in kMaxPath bytes with its zero.
bool StoreIfFits(char* dest, const std::string& text) {
    if (text.size() >= kMaxPath) return false;
    memcpy(dest, text.c_str(), text.size() + 1);
    return true;
}

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

struct ListingState {
    DIR* folder = nullptr;
    std::string pattern;  // the last component of the pattern, in lower case
    // readdir failed before the folder's end: what it holds was not all seen.
    bool incomplete = false;
};

// A listing's pattern takes names as Windows does, letter case ignored: the
// glob matcher over the name in lower case. The walk's patterns ("*.jpg",
// "*.*") hold no set and no escape.
bool MatchesListingPattern(const ListingState& state, const char* name) {
    return MatchesGlob(state.pattern.c_str(), Lowered(name).c_str());
}

// A name that leads to no file (gone since it was listed, a link to
// nothing, a link loop) is none; any other failure to ask it leaves its
// kind untold.
bool LeadsNowhere(int errorNumber) {
    return errorNumber == ENOENT || errorNumber == ENOTDIR || errorNumber == ELOOP || errorNumber == ENAMETOOLONG;
}

// readdir's next entry; null at the folder's end, and where it failed
// before the end (incomplete then), as its null alone does not tell.
const dirent* ReadEntry(ListingState* state) {
    errno = 0;
    const dirent* found = readdir(state->folder);
    if (found == nullptr && errno != 0) state->incomplete = true;
    return found;
}

// Reads entries until one matches; false at the end of the folder.
bool ReadMatchingEntry(ListingState* state, FolderEntry* entry) {
    // "*.*" takes every name, with or without a dot, as on Windows.
    const bool everything = state->pattern == "*.*" || state->pattern == "*";
    while (const dirent* found = ReadEntry(state)) {
        if (!everything && !MatchesListingPattern(*state, found->d_name)) continue;
        if (strlen(found->d_name) >= kMaxName) continue;  // no such name on this system
        struct stat info {};
        const bool link = fstatat(dirfd(state->folder), found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(info.st_mode);
        // Links are followed: a link to a folder lists as a folder.
        const bool known = fstatat(dirfd(state->folder), found->d_name, &info, 0) == 0;
        entry->kindUntold = !known && !LeadsNowhere(errno);
        entry->attributes = (known && S_ISDIR(info.st_mode) ? kAttributeFolder : 0) | (link ? kAttributeLink : 0);
        entry->sizeBytes = known ? static_cast<uint64_t>(info.st_size) : 0;
        CopyText(entry->name, sizeof entry->name, found->d_name);
        return true;
    }
    return false;
}

}  // namespace

bool JoinPath(char* dest, const char* a, const char* b) { return JoinPathText(dest, kMaxPath, a, b); }

bool AppendPath(char* path, const char* name) {
    name = NameToAppend(name);
    if (JoinedPathSize(path, name) > kMaxPath) return false;
    return JoinPath(path, path, name);
}

bool AddTrailingSeparator(char* path) {
    const size_t length = strlen(path);
    if (length == 0 || path[length - 1] == '/') return true;
    if (length + 1 >= kMaxPath) return false;
    path[length] = '/';
    path[length + 1] = '\0';
    return true;
}

void RemoveTrailingSeparator(char* path) {
    const size_t length = strlen(path);
    if (length > 1 && path[length - 1] == '/') path[length - 1] = '\0';
}

bool RenameExtension(char* path, const char* extension) {
    const char* slash = strrchr(path, '/');
    const char* component = slash ? slash + 1 : path;
    const char* dot = strrchr(component, '.');
    std::string renamed(path, dot ? static_cast<size_t>(dot - path) : strlen(path));
    renamed += extension;
    return StoreIfFits(path, renamed);
}

void RemoveFileSpec(char* path) {
    char* slash = strrchr(path, '/');
    if (!slash) {
        path[0] = '\0';
    } else if (slash == path) {
        path[1] = '\0';  // the root keeps its separator
    } else {
        *slash = '\0';
    }
}

const char* FileNameOf(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void ToPortableSeparators(char*) {}
void ToNativeSeparators(char*) {}

bool PathExists(const char* path) {
    struct stat info {};
    return *path != '\0' && stat(path, &info) == 0;
}

bool IsFolder(const char* path) {
    struct stat info {};
    return *path != '\0' && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeFolderPath(const char* path) {
    std::string prefix;
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '/' && at != path) mkdir(prefix.c_str(), 0777);  // EEXIST is fine
        prefix += *at;
    }
    const size_t lastSlash = prefix.rfind('/');
    if (lastSlash == std::string::npos) return true;  // a bare file name needs no folder
    const std::string folder = lastSlash == 0 ? "/" : prefix.substr(0, lastSlash);
    return IsFolder(folder.c_str());
}

FolderListing OpenFolderListing(const char* pattern, FolderEntry* first) {
    std::string folder = pattern;
    const size_t slash = folder.rfind('/');
    auto state = std::make_unique<ListingState>();
    state->pattern = Lowered(slash == std::string::npos ? folder : folder.substr(slash + 1));
    folder = slash == std::string::npos ? "." : folder.substr(0, slash == 0 ? 1 : slash);
    state->folder = opendir(folder.c_str());
    if (!state->folder) {
        // A missing folder holds nothing; any other error hides something.
        // Refused is unreadable here: no POSIX system keeps folders of its
        // own from being listed as Windows keeps its junctions, so a refused
        // folder (or a link to one) is the user's, and its pictures missed.
        FolderListing none;
        if (errno != ENOENT) none.problem = ListingProblem::kUnreadable;
        return none;
    }
    if (!ReadMatchingEntry(state.get(), first)) {
        FolderListing none;
        if (state->incomplete) none.problem = ListingProblem::kUnreadable;
        closedir(state->folder);
        return none;
    }
    return {state.release()};  // owned by the listing until CloseFolderListing
}

bool NextFolderEntry(FolderListing listing, FolderEntry* entry) {
    if (!listing.handle) return false;
    return ReadMatchingEntry(static_cast<ListingState*>(listing.handle), entry);
}

void CloseFolderListing(FolderListing* listing) {
    if (!listing->handle) return;
    std::unique_ptr<ListingState> state(static_cast<ListingState*>(listing->handle));
    if (state->incomplete) listing->problem = ListingProblem::kUnreadable;
    closedir(state->folder);
    listing->handle = nullptr;
}

bool ReadFolderIdentity(const char* path, FolderIdentity* identity) {
    struct stat info {};
    if (stat(path, &info) != 0) return false;
    identity->volume = static_cast<uint64_t>(info.st_dev);
    identity->index = static_cast<uint64_t>(info.st_ino);
    return true;
}

namespace {

// Clamped to what 64 bits of nanoseconds hold (1677 to 2262): a later time
// wrapped round would read as 1901, another time at every read.
int64_t NanosecondsOf(const struct timespec& time) {
    constexpr int64_t kNanosecondsPerSecond = 1000000000;
    constexpr int64_t kMostSeconds = INT64_MAX / kNanosecondsPerSecond - 1;
    if (time.tv_sec > kMostSeconds) return INT64_MAX;
    if (time.tv_sec < -kMostSeconds) return INT64_MIN;
    return static_cast<int64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

}  // namespace

int64_t FileModifiedNanoseconds(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return NanosecondsOf(info.st_mtim);
}

int64_t RegularFileModifiedNanoseconds(const char* path, uint64_t sizeBytes) {
    struct stat info {};
    if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) != sizeBytes) return 0;
    return NanosecondsOf(info.st_mtim);
}

int64_t FileSizeBytes(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}
