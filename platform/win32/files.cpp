// Files through KERNEL32. A picture's file is judged by its type before it
// is read: only a file on a disk, not a folder, is one. The temporary name is
// our own, made beside the target so that the final MoveFileExA stays on one
// volume and replaces the target in one step; the file is created hidden and
// exclusively (CREATE_NEW never opens a stranger's file), and shown only as
// it takes the target's place. The system's codes become errno values.
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/win32/file_times.h"

#include <windows.h>
#include <shlwapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// "~" and four hexadecimal digits: no longer than the shortest icon name,
// "a.ico", so that every icon whose path fits MAX_PATH has room for its
// temporary file. A name met already is passed over for the next.
constexpr unsigned kNameNumbers = 0x10000;
constexpr int kNameAttempts = 256;

// Shared by the command line's threads; started per process so that two
// runs in one folder seldom try the same names.
std::atomic<unsigned> nextNameNumber{static_cast<unsigned>(GetCurrentProcessId()) * 40503u};

// The system's codes of the failures a run meets, as the errno values the
// C library gives them; any other is an input/output error.
struct SystemCode {
    DWORD code;
    int errorNumber;
};
constexpr SystemCode kSystemCodes[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
};

FileError LastSystemError() {
    const DWORD code = GetLastError();
    for (const SystemCode& known : kSystemCodes) {
        if (known.code == code) return FileErrorOf(known.errorNumber);
    }
    return FileErrorOf(EIO);
}

void NoteError(FileError* error, const FileError& what) {
    if (error != nullptr) *error = what;
}

// The handle as a stream opened with mode ("rb", "wb"), or null with the
// handle closed.
FILE* OpenAsStream(HANDLE handle, int flags, const char* mode) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, mode);
    if (file == nullptr) _close(descriptor);
    return file;
}

// A console, NUL, a pipe or a folder is no picture, whatever its name.
// facts, where given, from the same question.
bool IsRegularFile(HANDLE handle, FileFacts* facts) {
    BY_HANDLE_FILE_INFORMATION information = {};
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information) &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (regular && facts != nullptr) {
        facts->sizeBytes =
            static_cast<int64_t>((static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
        facts->modifiedNanoseconds = FileTimeToUnixNanoseconds(information.ftLastWriteTime);
    }
    return regular;
}

// A hidden, new file whose name is the first folderBytes of folder (its
// path with the last backslash) and "~" with four hexadecimal digits.
FILE* CreateTempFileInFolder(const char* folder, int folderBytes, char* tempPath, size_t tempPathSize,
                             FileError* error) {
    if (tempPathSize > 0) tempPath[0] = '\0';
    char name[MAX_PATH] = {};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const unsigned number = nextNameNumber.fetch_add(1) % kNameNumbers;
        const int written = snprintf(name, sizeof name, "%.*s~%04X", folderBytes, folder, number);
        if (written < 0 || static_cast<size_t>(written) >= sizeof name || static_cast<size_t>(written) >= tempPathSize) {
            NoteError(error, FileErrorOf(ENAMETOOLONG));
            return nullptr;
        }
        HANDLE handle = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const FileError failure = LastSystemError();
            if (failure.errorNumber == EEXIST) continue;
            NoteError(error, failure);
            return nullptr;
        }
        FILE* file = OpenAsStream(handle, _O_WRONLY, "wb");
        if (file == nullptr) {
            DeleteFileA(name);
            NoteError(error, FileErrorOf(EMFILE));
            return nullptr;
        }
        CopyText(tempPath, tempPathSize, name);
        return file;
    }
    NoteError(error, FileErrorOf(EEXIST));  // every name tried is taken
    return nullptr;
}

// The folders below an output root that a run holds open: without
// FILE_SHARE_DELETE none of them can be renamed or removed, so none can be
// swapped for a link while the run writes into it.
struct HeldFolders {
    std::vector<HANDLE> handles;
};

// A symbolic link or a junction (a name surrogate) leads elsewhere; other
// reparse points (a cloud file's folder) are folders in their place.
bool LeadsElsewhere(const FILE_ATTRIBUTE_TAG_INFO& tag) {
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag.ReparseTag);
}

// The folder path opened as itself, not what a link names, with access and
// without delete sharing; why not in *error when it cannot be or is no
// folder (kFolderIsLink for a link).
HANDLE OpenFolderAsItself(const std::string& path, DWORD access, FileError* error) {
    HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = LastSystemError();
        return handle;
    }
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    *error = FileError{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
        *error = LastSystemError();
    } else if (LeadsElsewhere(tag)) {
        error->problem = FileProblem::kFolderIsLink;
    } else if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        *error = FileErrorOf(ENOTDIR);
    }
    if (error->problem == FileProblem::kNone) return handle;
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
}

// The folder path, made where missing, opened as itself and held; why not
// when it cannot be, or is a link.
FileError HoldFolder(const std::string& path, HeldFolders* held) {
    CreateDirectoryA(path.c_str(), nullptr);  // one that exists already is fine
    // Listing access: a handle with attribute access alone takes no part in
    // the sharing checks, and would hold nothing.
    FileError error;
    HANDLE handle = OpenFolderAsItself(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, &error);
    if (handle != INVALID_HANDLE_VALUE) held->handles.push_back(handle);
    return error;
}

void ReleaseFolders(HeldFolders* held) {
    for (HANDLE handle : held->handles) CloseHandle(handle);
    held->handles.clear();
}

// The components of a relative folder, cut at backslashes that are
// characters of their own, not a double-byte character's second byte.
std::vector<std::string> FolderNames(const char* relativeFolder) {
    std::vector<std::string> names(1);
    for (const char* at = relativeFolder; *at != '\0';) {
        const size_t bytes = ReadCharacter(at).bytes;
        if (bytes == 1 && (*at == '\\' || *at == '/')) {
            names.emplace_back();
        } else {
            names.back().append(at, bytes);
        }
        at += bytes;
    }
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    return names;
}

// The folder's path with one backslash behind it, and name behind that;
// "" when it does not fit a path buffer.
std::string PathIn(const OutputFolder& folder, const char* name) {
    char path[kMaxPath] = {};
    CopyText(path, sizeof path, folder.path.c_str());
    const bool fits = folder.path.size() < sizeof path && AddTrailingSeparator(path) &&
                      strlen(path) + strlen(name) < sizeof path;
    return fits ? std::string(path) + name : std::string();
}

}  // namespace

FILE* OpenRegularFile(const char* path, FileError* error, FileFacts* facts) {
    *error = FileError{};
    // Backup semantics open a folder too, so that it is told apart from a
    // file that cannot be read. The sharing is that of fopen.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = LastSystemError();
        return nullptr;
    }
    if (!IsRegularFile(handle, facts)) {
        CloseHandle(handle);
        error->problem = FileProblem::kNotRegularFile;
        return nullptr;
    }
    FILE* file = OpenAsStream(handle, _O_RDONLY, "rb");
    if (file == nullptr) *error = FileErrorOf(EMFILE);  // the C library's table of descriptors is full
    return file;
}

FILE* CreateTempFileBeside(const char* targetPath, char* tempPath, size_t tempPathSize, FileError* error) {
    // The folder part, with its last backslash, as a character-aware scan finds it.
    const int folderBytes = static_cast<int>(PathFindFileNameA(targetPath) - targetPath);
    return CreateTempFileInFolder(targetPath, folderBytes, tempPath, tempPathSize, error);
}

bool OpenOutputFolder(const char* root, const char* relativeFolder, OutputFolder* folder, FileError* error) {
    *error = FileError{};
    // The root is the user's: made as a whole, followed where it is a link.
    std::string path = *root != '\0' ? root : ".";
    char rootFolder[kMaxPath] = {};
    CopyText(rootFolder, sizeof rootFolder, path.c_str());
    if (path.size() >= sizeof rootFolder || !AddTrailingSeparator(rootFolder) || !MakeFolderPath(rootFolder)) {
        *error = FileErrorOf(ENOENT);
        return false;
    }
    auto held = std::make_unique<HeldFolders>();
    for (const std::string& name : FolderNames(relativeFolder)) {
        char below[kMaxPath];
        *error = JoinPath(below, path.c_str(), name.c_str()) ? HoldFolder(below, held.get()) : FileErrorOf(ENAMETOOLONG);
        path = below;
        if (error->problem != FileProblem::kNone) {
            ReleaseFolders(held.get());
            return false;
        }
    }
    folder->handle = held.release();  // owned until CloseOutputFolder
    folder->path = path;
    return true;
}

void CloseOutputFolder(OutputFolder* folder) {
    if (folder->handle == nullptr) return;
    std::unique_ptr<HeldFolders> held(static_cast<HeldFolders*>(folder->handle));
    ReleaseFolders(held.get());
    folder->handle = nullptr;
}

FILE* CreateTempFileIn(const OutputFolder& folder, char* tempName, size_t tempNameSize, FileError* error) {
    const std::string prefix = PathIn(folder, "");
    char tempPath[MAX_PATH] = {};
    FILE* file = CreateTempFileInFolder(prefix.c_str(), static_cast<int>(prefix.size()), tempPath, sizeof tempPath, error);
    CopyText(tempName, tempNameSize, file != nullptr ? tempPath + prefix.size() : "");
    return file;
}

bool ReplaceFileIn(const OutputFolder& folder, const char* tempName, const char* name, FileError* error) {
    return ReplaceFileWith(PathIn(folder, tempName).c_str(), PathIn(folder, name).c_str(), error);
}

void RemoveFileIn(const OutputFolder& folder, const char* name) {
    DeleteFileA(PathIn(folder, name).c_str());
}

bool SetFileModifiedIn(const OutputFolder& folder, const char* name, int64_t nanoseconds) {
    return SetFileModifiedNanoseconds(PathIn(folder, name).c_str(), nanoseconds);
}

bool ReplaceFileWith(const char* tempPath, const char* targetPath, FileError* error) {
    // Shown first: a rename keeps the attributes.
    const DWORD attributes = GetFileAttributesA(tempPath);
    const bool shown = attributes != INVALID_FILE_ATTRIBUTES &&
                       ((attributes & FILE_ATTRIBUTE_HIDDEN) == 0 ||
                        SetFileAttributesA(tempPath, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN)));
    if (shown && MoveFileExA(tempPath, targetPath, MOVEFILE_REPLACE_EXISTING)) return true;
    NoteError(error, LastSystemError());
    return false;
}

bool FolderFoldsCase(const char*, bool) {
    return true;
}

void RemoveFile(const char* path) {
    DeleteFileA(path);
}

namespace {

// A folder held for deletions: the handle that holds it (and deletes it),
// its path to name what is in it.
struct HeldHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool linkFollowed = false;  // the root, which may be a link the user named
};

HANDLE HandleOf(const HeldFolder& folder) {
    return folder.handle != nullptr ? static_cast<const HeldHandle*>(folder.handle)->handle : INVALID_HANDLE_VALUE;
}

void KeepHandle(HANDLE handle, const std::string& path, HeldFolder* folder, bool linkFollowed = false) {
    folder->handle = std::make_unique<HeldHandle>(HeldHandle{handle, linkFollowed}).release();  // owned until released
    folder->path = path;
}

// Closes what a held folder's or an opened file's handle holds; accepts
// one never opened.
void CloseHeld(void** handle) {
    if (*handle == nullptr) return;
    std::unique_ptr<HeldHandle> held(static_cast<HeldHandle*>(*handle));
    CloseHandle(held->handle);
    *handle = nullptr;
}

// name behind folder's path and one backslash; "" when it does not fit.
std::string PathInHeld(const HeldFolder& folder, const char* name) {
    char path[kMaxPath] = {};
    return JoinPath(path, folder.path.c_str(), name) ? std::string(path) : std::string();
}

FileError ChangedSinceJudged() {
    FileError error;
    error.problem = FileProblem::kChangedSinceJudged;
    return error;
}

// Marks what handle opened to go when the handle is closed: the file or
// folder itself, whatever name leads to it by then.
bool DeleteThroughHandle(HANDLE handle, FileError* error) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) return true;
    *error = LastSystemError();
    return false;
}

}  // namespace

bool HoldOutputRoot(const char* root, HeldFolder* folder, FileError* error) {
    const std::string path = *root != '\0' ? root : ".";
    // Followed where it is a link: the root is the user's. Never deleted.
    HANDLE handle = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = LastSystemError();
        return false;
    }
    KeepHandle(handle, path, folder, true);
    return true;
}

bool HoldFolderIn(const HeldFolder& parent, const char* name, HeldFolder* folder, FileError* error) {
    const std::string path = PathInHeld(parent, name);
    if (path.empty()) {
        *error = FileErrorOf(ENAMETOOLONG);
        return false;
    }
    // Held, so that no one renames it meanwhile; its parent is held alike,
    // so path leads here.
    HANDLE handle = OpenFolderAsItself(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, error);
    if (handle == INVALID_HANDLE_VALUE) return false;
    KeepHandle(handle, path, folder);
    return true;
}

void ReleaseHeldFolder(HeldFolder* folder) { CloseHeld(&folder->handle); }

bool ReadHeldFolderIdentity(const HeldFolder& folder, FolderIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION information = {};
    if (folder.handle == nullptr || !GetFileInformationByHandle(HandleOf(folder), &information)) return false;
    identity->volume = information.dwVolumeSerialNumber;
    identity->index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool ListHeldFolder(const HeldFolder& folder, VisitHeldEntryFn visit, void* context, FileError* error) {
    // By its path: the folder and every folder above it up to the root are
    // held, so the path leads to it.
    const std::string pattern = PathInHeld(folder, "*.*");
    if (folder.handle == nullptr || pattern.empty()) {
        *error = FileErrorOf(folder.handle == nullptr ? EBADF : ENAMETOOLONG);
        return false;
    }
    FolderEntry entry;
    FolderListing listing = OpenFolderListing(pattern.c_str(), &entry);
    for (bool more = listing.handle != nullptr; more; more = NextFolderEntry(listing, &entry)) {
        if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
        // A link to a folder is a link here, never a folder to go into.
        if ((entry.attributes & kAttributeLink) != 0) entry.attributes &= ~kAttributeFolder;
        visit(context, entry);
    }
    CloseFolderListing(&listing);
    if (listing.problem == ListingProblem::kNone) return true;
    *error = FileErrorOf(listing.problem == ListingProblem::kAccessDenied ? EACCES : EIO);
    return false;
}

bool OpenFileToDelete(const HeldFolder& folder, const char* name, size_t headBytes, FileToDelete* file,
                      FileError* error) {
    const std::string path = PathInHeld(folder, name);
    if (path.empty()) {
        *error = FileErrorOf(ENAMETOOLONG);
        return false;
    }
    // As itself, shared for reading only: no one writes, renames or removes
    // it until it is deleted through this handle or closed. Backup semantics
    // open a folder too, so that it is told apart.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = LastSystemError();
        return false;
    }
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    LARGE_INTEGER size = {};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
        (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        *error = FileError{FileProblem::kNotRegularFile, 0};
        return false;
    }
    file->head.assign(headBytes, 0);
    DWORD read = 0;
    if (!ReadFile(handle, file->head.data(), static_cast<DWORD>(headBytes), &read, nullptr)) read = 0;
    file->head.resize(read);
    file->sizeBytes = static_cast<uint64_t>(size.QuadPart);
    file->handle = std::make_unique<HeldHandle>(HeldHandle{handle}).release();  // owned until closed
    return true;
}

namespace {

bool HoldsFolderOf(const HeldFolder& folder, const FolderIdentity& identity) {
    FolderIdentity found;
    return ReadHeldFolderIdentity(folder, &found) && found.volume == identity.volume && found.index == identity.index;
}

// Whether folder's path leads, as itself, to the folder held: Windows keeps
// a held folder and those above it from being renamed, but Wine, which
// deletes by the path a handle was opened with, cannot keep the system
// under it from doing so.
bool PathLeadsToHeld(const HeldFolder& folder) {
    FolderIdentity held;
    if (!ReadHeldFolderIdentity(folder, &held)) return false;
    FileError error;
    HANDLE handle = static_cast<const HeldHandle*>(folder.handle)->linkFollowed
                        ? CreateFileA(folder.path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                        : OpenFolderAsItself(folder.path, FILE_READ_ATTRIBUTES, &error);
    if (handle == INVALID_HANDLE_VALUE) return false;
    HeldFolder again;
    KeepHandle(handle, folder.path, &again);
    const bool same = HoldsFolderOf(again, held);
    ReleaseHeldFolder(&again);
    return same;
}

}  // namespace

bool DeleteOpenedFile(const HeldFolder& folder, const char* name, FileToDelete* file, FileError* error) {
    const auto* opened = static_cast<const HeldHandle*>(file->handle);
    // The handle is the file judged, and its name could not change while
    // it was open: it goes, through the handle.
    const bool still = opened != nullptr && PathLeadsToHeld(folder);
    const bool marked = still ? DeleteThroughHandle(opened->handle, error) : false;
    if (!still) *error = ChangedSinceJudged();
    CloseFileToDelete(file);
    const bool gone = marked && GetFileAttributesA(PathInHeld(folder, name).c_str()) == INVALID_FILE_ATTRIBUTES;
    if (marked && !gone) *error = FileErrorOf(EACCES);
    return gone;
}

void CloseFileToDelete(FileToDelete* file) { CloseHeld(&file->handle); }

bool DeleteHeldFolder(const HeldFolder& parent, const char* name, HeldFolder* child, FileError* error) {
    // The holding handle shares no deletion, its own included: it gives way
    // to one that deletes, which must find the very folder it held.
    FolderIdentity held;
    const bool known = ReadHeldFolderIdentity(*child, &held);
    ReleaseHeldFolder(child);
    const std::string path = PathInHeld(parent, name);
    HANDLE handle = known ? OpenFolderAsItself(path, DELETE | FILE_READ_ATTRIBUTES, error) : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE) {
        if (!known || error->problem == FileProblem::kFolderIsLink) *error = ChangedSinceJudged();
        return false;
    }
    HeldFolder opened;
    KeepHandle(handle, path, &opened);
    const bool same = HoldsFolderOf(opened, held);
    if (!same) *error = ChangedSinceJudged();
    const bool marked = same && DeleteThroughHandle(handle, error);
    ReleaseHeldFolder(&opened);
    // A folder that is not empty refuses the mark, or stays when it closes.
    const bool gone = marked && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (marked && !gone) *error = FileErrorOf(ENOTEMPTY);
    return gone;
}

namespace {

// The file systems whose times are coarser than FILETIME's, by the name
// GetVolumeInformationA gives; NTFS and ReFS keep its 100 ns.
struct TimeStep {
    const char* fileSystem;
    int64_t stepNanoseconds;
};
constexpr TimeStep kTimeSteps[] = {
    {"FAT", 2000000000},
    {"FAT12", 2000000000},
    {"FAT16", 2000000000},
    {"FAT32", 2000000000},
    {"exFAT", 10000000},
};

}  // namespace

bool SetFileModifiedNanoseconds(const char* path, int64_t nanoseconds) {
    // Floored, so that a time before 1970 keeps its order.
    int64_t ticks = nanoseconds / kFileTimeStepNanoseconds;
    if (nanoseconds % kFileTimeStepNanoseconds < 0) --ticks;
    ticks += kFileTimeTicksTo1970;
    if (ticks < 0) return false;  // before 1601: no FILETIME holds it
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    const HANDLE file = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool set = SetFileTime(file, nullptr, nullptr, &time) != 0;
    CloseHandle(file);
    return set;
}

int64_t ModifiedTimeStepNanoseconds(const char* path) {
    char root[MAX_PATH] = {};
    char fileSystem[MAX_PATH] = {};
    if (!GetVolumePathNameA(path, root, sizeof root) ||
        !GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, sizeof fileSystem)) {
        return kFileTimeStepNanoseconds;
    }
    for (const TimeStep& known : kTimeSteps) {
        if (lstrcmpiA(known.fileSystem, fileSystem) == 0) return known.stepNanoseconds;
    }
    return kFileTimeStepNanoseconds;
}
