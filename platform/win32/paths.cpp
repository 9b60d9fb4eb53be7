// Paths, folders and listings through SHLWAPI and KERNEL32, in the ANSI code
// page (the listing reads the UTF-16 names to tell those it cannot hold). The SHLWAPI functions walk double-byte characters as units (a CP932
// character such as 0x95 0x5C is never a backslash); so do the scans of our
// own here, with CharPrevA and CharNextA. They fail or cut silently when a
// result does not fit MAX_PATH, so every length is checked before the call.
//
// Two properties of PathCombineA and PathAppendA go beyond a plain join: they
// resolve "." and ".." components, and an absolute second part replaces the
// first. The walk hands them only names from folder listings without "." and
// "..", for which the result is the plain join. PathRenameExtensionA takes a
// dot followed by a space for no extension ("a.b c" becomes "a.b c.ico");
// the names the walk takes all end in ".jpg".
#include "platform/path_join.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/win32/file_times.h"
#include "platform/win32/wide_text.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

const char kPathSeparator = '\\';

namespace {

// The command line's threads make the folders of their files at once; one
// walk at a time keeps each folder made by one of them.
std::mutex folderCreation;

static_assert(kMaxPath == MAX_PATH && kMaxName == MAX_PATH, "the ANSI functions' limit");

void CopyPath(char* dest, const char* source) {
    CopyText(dest, kMaxPath, source);
}

// The listing asks for the file system's own (UTF-16) names, to tell those
// that the ANSI code page cannot hold: FindFirstFileA would hand them over
// as a best fit, café.jpg as cafe.jpg (another file's name) and a yen sign
// as a backslash, or with '?' for the character. Every name that the walk
// goes on with is the exact ANSI one (UTF-8 where that is the code page, in
// which every name but one with a surrogate out of its pair is held).
void CopyFindData(const WIN32_FIND_DATAW& data, FolderEntry* entry) {
    entry->attributes = data.dwFileAttributes;
    entry->sizeBytes = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    std::string name;
    entry->nameOutsideCodePage = !NarrowText(data.cFileName, &name);
    if (entry->nameOutsideCodePage) name = NarrowTextMarked(data.cFileName);
    // A name cut to fit can be joined to no folder: the walk reports its path as too long.
    CopyPath(entry->name, name.c_str());
}

// Every from in path becomes to, stepping over double-byte characters whole.
void ReplaceSeparator(char* path, char from, char to) {
    for (char* at = path; *at != '\0'; at = CharNextA(at)) {
        if (*at == from) *at = to;
    }
}

// Creates the folder that ends before each backslash of path, from the root
// down, found character by character so that a trail byte 0x5C ends none.
// The drive ("C:"), the parts of a UNC root and folders that exist are
// refused by CreateDirectoryA; the caller judges the outcome.
void CreateFoldersAlong(const char* path) {
    const std::lock_guard<std::mutex> turn(folderCreation);
    char folder[kMaxPath] = {};
    for (const char* at = path; *at != '\0'; at = CharNextA(at)) {
        if (*at != '\\' || at == path) continue;
        CopyText(folder, static_cast<size_t>(at - path) + 1, path);
        CreateDirectoryA(folder, nullptr);
    }
}

}  // namespace

bool EndsWithSeparator(const char* path) {
    size_t length = strlen(path);
    if (length == 0) return false;
    const char* last = CharPrevA(path, path + length);
    return last == path + length - 1 && *last == '\\';
}

bool JoinPath(char* dest, const char* a, const char* b) {
    if (JoinedPathSize(a, b) > kMaxPath) {
        dest[0] = '\0';
        return false;
    }
    // PathCombineA makes "\" of two empty parts; an empty part joins as nothing.
    char joined[kMaxPath] = {};
    bool combined = true;
    if (b[0] == '\0') {
        CopyPath(joined, a);
    } else if (a[0] == '\0') {
        CopyPath(joined, b);
    } else {
        combined = PathCombineA(joined, a, b) != nullptr;
    }
    CopyPath(dest, combined ? joined : "");  // through a copy, since dest may be a or b
    return combined;
}

bool AppendPath(char* path, const char* name) {
    name = NameToAppend(name);
    if (JoinedPathSize(path, name) > kMaxPath) return false;
    if (name[0] == '\0') return true;
    return PathAppendA(path, name) != FALSE;
}

bool AddTrailingSeparator(char* path) {
    if (EndsWithSeparator(path)) return true;
    if (strlen(path) + 2 > kMaxPath) return false;
    return PathAddBackslashA(path) != nullptr;
}

void RemoveTrailingSeparator(char* path) {
    PathRemoveBackslashA(path);
}

bool RenameExtension(char* path, const char* extension) {
    // PathFindExtensionA points at the last component's last dot, or at the end.
    const size_t stem = static_cast<size_t>(PathFindExtensionA(path) - path);
    if (stem + strlen(extension) + 1 > kMaxPath) return false;
    return PathRenameExtensionA(path, extension) != FALSE;
}

void RemoveFileSpec(char* path) {
    PathRemoveFileSpecA(path);
}

// Also after '/' and a drive's ':', and never after a trail byte 0x5C.
const char* FileNameOf(const char* path) {
    return PathFindFileNameA(path);
}

void ToPortableSeparators(char* path) { ReplaceSeparator(path, '\\', '/'); }
void ToNativeSeparators(char* path) { ReplaceSeparator(path, '/', '\\'); }

bool PathExists(const char* path) {
    return PathFileExistsA(path) != FALSE;
}

bool IsFolder(const char* path) {
    return PathIsDirectoryA(path) != FALSE;
}

bool MakeFolderPath(const char* path) {
    if (strlen(path) + 1 > kMaxPath) return false;
    CreateFoldersAlong(path);
    // The folder part is what must exist: the path cut behind its last backslash.
    char folder[kMaxPath] = {};
    CopyPath(folder, path);
    if (!EndsWithSeparator(folder)) PathRemoveFileSpecA(folder);
    return folder[0] == '\0' || PathIsDirectoryA(folder) != FALSE;
}

FolderListing OpenFolderListing(const char* pattern, FolderEntry* first) {
    wchar_t widePattern[kMaxPath] = {};  // an ANSI character is at most one UTF-16 unit here
    if (MultiByteToWideChar(CP_ACP, 0, pattern, -1, widePattern, kMaxPath) == 0) return {};
    WIN32_FIND_DATAW data = {};
    HANDLE find = FindFirstFileW(widePattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        // Nothing matches, or the folder is missing: an empty listing. Any
        // other error (access denied, a broken volume) hides what it holds.
        const DWORD error = GetLastError();
        FolderListing none;
        if (error == ERROR_ACCESS_DENIED) {
            none.problem = ListingProblem::kAccessDenied;
        } else if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
            none.problem = ListingProblem::kUnreadable;
        }
        return none;
    }
    CopyFindData(data, first);
    return FolderListing{find};
}

bool NextFolderEntry(FolderListing listing, FolderEntry* entry) {
    if (listing.handle == nullptr) return false;
    WIN32_FIND_DATAW data = {};
    if (!FindNextFileW(static_cast<HANDLE>(listing.handle), &data)) return false;
    CopyFindData(data, entry);
    return true;
}

ListingProblem ListingProblemOf(const FolderListing& listing) { return listing.problem; }

void CloseFolderListing(FolderListing* listing) {
    if (listing->handle == nullptr) return;
    FindClose(static_cast<HANDLE>(listing->handle));
    listing->handle = nullptr;
}

FileFacts ReadListedFileFacts(FolderListing, const FolderEntry& entry) {
    FileFacts facts;
    facts.sizeBytes = entry.sizeBytes;
    return facts;
}

FolderListing RelistFolder(FolderListing* listing, const char* pattern, FolderEntry* first) {
    // The walk's two listings of a folder, each by its own pattern.
    CloseFolderListing(listing);
    return OpenFolderListing(pattern, first);
}

bool ReadFolderIdentity(const char* path, FolderIdentity* identity) {
    // Backup semantics let CreateFileA open a folder; no access right is needed
    // to read its identity.
    HANDLE folder = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information = {};
    const bool read = GetFileInformationByHandle(folder, &information) != FALSE;
    CloseHandle(folder);
    if (!read) return false;
    identity->volume = information.dwVolumeSerialNumber;
    identity->index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

FileFacts ReadFileFacts(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    FileFacts facts;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return facts;
    facts.sizeBytes = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0) {
        facts.modifiedNanoseconds = FileTimeToUnixNanoseconds(data.ftLastWriteTime);
    }
    return facts;
}

int64_t RegularFileModifiedNanoseconds(const char* path, uint64_t sizeBytes) {
    // GetFileAttributesExA tells of a link itself, a reparse point.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
    constexpr DWORD kNotRegular = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if ((data.dwFileAttributes & kNotRegular) != 0 || size != sizeBytes) return 0;
    return FileTimeToUnixNanoseconds(data.ftLastWriteTime);
}

int64_t FileModifiedNanoseconds(const char* path) { return ReadFileFacts(path).modifiedNanoseconds; }

int64_t FileSizeBytes(const char* path) { return ReadFileFacts(path).sizeBytes; }
