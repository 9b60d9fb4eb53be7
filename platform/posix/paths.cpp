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
#include <utility>
#include <vector>

#include "platform/glob.h"
#include "platform/path_join.h"
#include "platform/paths.h"
#include "platform/posix/file_facts.h"
#include "platform/posix/listed_type.h"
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

// An entry as the listing read it, kept for the folder's second pass.
struct KeptEntry {
    std::string name;
    uint32_t attributes = 0;
    bool kindUntold = false;
};

struct ListingState {
    DIR* folder = nullptr;
    std::string pattern;  // the last component of the pattern, in lower case
    // Every entry read so far, in the file system's order; a second pass
    // (RelistFolder) takes them from here instead of reading the folder again.
    std::vector<KeptEntry> read;
    size_t next = 0;  // of read, the next entry to hand over
    bool atEnd = false;  // readdir said so: a second pass asks it no more
    // readdir failed before the folder's end: what it holds was not all seen.
    bool cutShort = false;
};

// A listing's pattern takes names as Windows does, letter case ignored: the
// glob matcher over the name in lower case. The walk's patterns ("*.jpg",
// "*.*") hold no set and no escape; "*.*" takes every name, with or without
// a dot, as on Windows.
bool MatchesListingPattern(const std::string& pattern, const char* name) {
    return pattern == "*.*" || pattern == "*" || MatchesGlob(pattern.c_str(), Lowered(name).c_str());
}

// A name that leads to no file (gone since it was listed, a link to
// nothing, a link loop) is none; any other failure to ask it (a folder that
// may be listed but not searched, a link into one) leaves its kind untold.
bool LeadsNowhere(int errorNumber) {
    return errorNumber == ENOENT || errorNumber == ENOTDIR || errorNumber == ELOOP || errorNumber == ENAMETOOLONG;
}

// The entry as the listing's type tells it; only a link, or a type the file
// system leaves unknown, is asked about. Links are followed: a link to a
// folder lists as a folder.
KeptEntry EntryOf(int folderFd, const dirent& found) {
    KeptEntry entry{found.d_name};
    const unsigned char type = ListedTypeOf(folderFd, found);
    if (type == DT_UNKNOWN) {
        entry.kindUntold = !LeadsNowhere(errno);  // of ListedTypeOf's question
        return entry;
    }
    if (type == DT_DIR) entry.attributes = kAttributeFolder;
    if (type != DT_LNK) return entry;
    struct stat info {};
    const bool asked = fstatat(folderFd, found.d_name, &info, 0) == 0;
    entry.kindUntold = !asked && !LeadsNowhere(errno);
    entry.attributes = kAttributeLink | (asked && S_ISDIR(info.st_mode) ? kAttributeFolder : 0);
    return entry;
}

void FillEntry(const KeptEntry& kept, FolderEntry* entry) {
    entry->attributes = kept.attributes;
    entry->kindUntold = kept.kindUntold;
    entry->sizeBytes = -1;  // a question of its own, asked only where it is needed
    CopyText(entry->name, sizeof entry->name, kept.name.c_str());
}

// Reads the folder's next entry, kept in state->read; false at its end.
bool ReadNextEntry(ListingState* state) {
    while (!state->atEnd) {
        errno = 0;
        const dirent* found = readdir(state->folder);
        if (found == nullptr) {
            // Its null alone does not tell the end from a failure.
            state->cutShort = errno != 0;
            break;
        }
        if (strlen(found->d_name) >= kMaxName) continue;  // no such name on this system
        state->read.push_back(EntryOf(dirfd(state->folder), *found));
        return true;
    }
    state->atEnd = true;
    return false;
}

// Hands over the next entry that matches: in a second pass first those
// read already, then the rest of the folder; false at its end.
bool NextMatchingEntry(ListingState* state, FolderEntry* entry) {
    for (;;) {
        if (state->next == state->read.size() && !ReadNextEntry(state)) return false;
        const KeptEntry& kept = state->read[state->next++];
        if (!MatchesListingPattern(state->pattern, kept.name.c_str())) continue;
        FillEntry(kept, entry);
        return true;
    }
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
    if (!NextMatchingEntry(state.get(), first)) {
        FolderListing none;
        if (state->cutShort) none.problem = ListingProblem::kUnreadable;
        closedir(state->folder);
        return none;
    }
    return {state.release()};  // owned by the listing until CloseFolderListing
}

bool NextFolderEntry(FolderListing listing, FolderEntry* entry) {
    if (!listing.handle) return false;
    return NextMatchingEntry(static_cast<ListingState*>(listing.handle), entry);
}

ListingProblem ListingProblemOf(const FolderListing& listing) {
    const auto* state = static_cast<const ListingState*>(listing.handle);
    return state != nullptr && state->cutShort ? ListingProblem::kUnreadable : listing.problem;
}

FolderListing RelistFolder(FolderListing* listing, const char* pattern, FolderEntry* first) {
    if (!listing->handle) return *listing;
    auto* state = static_cast<ListingState*>(listing->handle);
    state->pattern = Lowered(FileNameOf(pattern));
    state->next = 0;
    if (NextMatchingEntry(state, first)) return std::exchange(*listing, FolderListing{});
    CloseFolderListing(listing);
    return {};
}

FileFacts ReadListedFileFacts(FolderListing listing, const FolderEntry& entry) {
    if (!listing.handle) return FileFacts{};
    struct stat info {};
    const int folderFd = dirfd(static_cast<ListingState*>(listing.handle)->folder);
    return fstatat(folderFd, entry.name, &info, 0) == 0 ? FactsOfStatus(info) : FileFacts{};
}

void CloseFolderListing(FolderListing* listing) {
    if (!listing->handle) return;
    std::unique_ptr<ListingState> state(static_cast<ListingState*>(listing->handle));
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

FileFacts ReadFileFacts(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 ? FactsOfStatus(info) : FileFacts{};
}

int64_t RegularFileModifiedNanoseconds(const char* path, uint64_t sizeBytes) {
    struct stat info {};
    if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) != sizeBytes) return 0;
    return NanosecondsOf(info.st_mtim);
}

int64_t FileModifiedNanoseconds(const char* path) { return ReadFileFacts(path).modifiedNanoseconds; }

int64_t FileSizeBytes(const char* path) { return ReadFileFacts(path).sizeBytes; }
