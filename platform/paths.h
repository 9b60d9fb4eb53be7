// Paths, folders and folder listings as the converter and the walker use them.
// Paths are zero-terminated ANSI texts in buffers of kMaxPath bytes, the
// system's limit (MAX_PATH, 260, in the Windows build; PATH_MAX, 4096 on
// Linux, in the portable one), names in kMaxName; the separator is this
// platform's (backslash on Windows, '/' elsewhere). Nothing here allocates,
// and nothing here knows about icons or jobs.
#pragma once

#include <cstddef>
#include <cstdint>

// kMaxPath and kMaxName, from the backend's path_limits.h, which CMake
// names: the one backend header that a header outside the backends reads.
#include TILEMINT_PATH_LIMITS_HEADER

// The platform's separator, for callers that format paths for people.
extern const char kPathSeparator;

// True when the last character of path (not its last byte: a double-byte
// character may end in the separator's byte) is the separator.
bool EndsWithSeparator(const char* path);

// dest = a and b joined with one separator (none added when a ends in one);
// an empty a gives b, an empty b gives a. False, with dest emptied, when the
// result does not fit in kMaxPath bytes. dest may be a or b.
bool JoinPath(char* dest, const char* a, const char* b);

// name added behind one separator (none added when path ends in one). False,
// with path unchanged, when the result does not fit.
bool AppendPath(char* path, const char* name);

// One separator appended unless the path already ends in one. False, with
// path unchanged, when there is no room for it.
bool AddTrailingSeparator(char* path);

// One trailing separator removed, except the root's own ("/", "C:\").
void RemoveTrailingSeparator(char* path);

// The last component's extension (from its last dot) replaced by extension,
// or extension added when there is none. False, path unchanged, when the
// result does not fit.
bool RenameExtension(char* path, const char* extension);

// The last component cut off, with the separator before it (a root keeps its).
void RemoveFileSpec(char* path);

// The last component of path, inside path: the whole path when it has no
// separator.
const char* FileNameOf(const char* path);

// A relative path's separators turned, in place, into '/' (the form that is
// the same in every build) or into this platform's; the trail byte 0x5C of a
// double-byte character is no backslash. Nothing changes where the
// platform's separator is '/'.
void ToPortableSeparators(char* path);
void ToNativeSeparators(char* path);

bool PathExists(const char* path);
bool IsFolder(const char* path);

// Creates every missing folder of path from the root down; the part behind the
// last separator is a file name, so a trailing separator creates the last
// folder too. False when a folder is still missing afterwards.
bool MakeFolderPath(const char* path);

// One entry of a folder listing. Folders are told by kAttributeFolder (a
// link to a folder is one too), links by kAttributeLink (a symbolic link; on
// Windows any reparse point, a junction among them). Hidden and system are
// Windows's own: only the Win32 listing hands them over.
constexpr uint32_t kAttributeHidden = 0x2;
constexpr uint32_t kAttributeSystem = 0x4;
constexpr uint32_t kAttributeFolder = 0x10;
constexpr uint32_t kAttributeLink = 0x400;
struct FolderEntry {
    uint32_t attributes = 0;
    // Of a file, where the listing has it without a further call (Windows);
    // -1 where only a question about the file tells (POSIX:
    // ReadListedFileFacts asks it).
    int64_t sizeBytes = -1;
    char name[kMaxName] = {};
    // The file system's name holds a character that the ANSI code page does
    // not (Windows only): name has '?' for it and names no file.
    bool nameOutsideCodePage = false;
    // The system would not say what the entry is (POSIX: in a folder that
    // may be listed but not searched, or a link into one): a folder perhaps.
    bool kindUntold = false;
};

// Why a listing is empty although its folder exists.
enum class ListingProblem : uint8_t {
    kNone,          // listed, or nothing to list: the folder is missing or nothing matches
    kAccessDenied,  // the system refuses to list the folder (ERROR_ACCESS_DENIED; the portable backend says kUnreadable)
    kUnreadable,    // the folder cannot be listed for another reason
};

// An open listing; the handle is the backend's.
struct FolderListing {
    void* handle = nullptr;
    ListingProblem problem = ListingProblem::kNone;
};

// Lists the entries of one folder whose names match the pattern's last
// component ("*.*" for every entry, "*.jpg"), letter case ignored, "." and
// ".." included, in the file system's order. Fills first with the first entry.
// An empty listing (handle null) when the folder is missing, cannot be read
// (problem says why then) or nothing matches. An entry's attributes come
// from the listing itself (POSIX: the entry's type, d_type); only a link, or
// an entry of a type the file system does not say, is asked about.
FolderListing OpenFolderListing(const char* pattern, FolderEntry* first);
bool NextFolderEntry(FolderListing listing, FolderEntry* entry);
// Why what the listing handed over so far is not all that its folder holds:
// the problem it opened with, or kUnreadable where the portable backend's
// read failed before the folder's end (NextFolderEntry's false alone does
// not tell). Only a listing read to its end with kNone proves a name absent.
ListingProblem ListingProblemOf(const FolderListing& listing);
void CloseFolderListing(FolderListing* listing);  // accepts an empty listing

// Closes listing and lists its folder again by pattern, as OpenFolderListing
// would: the walk's second pass over a folder. Windows lists the folder
// anew (FindFirstFile); the portable backend hands over the entries that the
// first listing read, then reads on where it stopped, so that each folder
// is read once. An empty listing stays empty.
FolderListing RelistFolder(FolderListing* listing, const char* pattern, FolderEntry* first);

// What makes a folder the same folder whatever path reached it (device and
// file number), so that a walk can notice links that lead back up the tree.
struct FolderIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
};
bool ReadFolderIdentity(const char* path, FolderIdentity* identity);

// Last modification time of a regular file in nanoseconds since 1970, as
// finely as the file system keeps it (steps of 100 ns on Windows); 0 when
// path is missing or no regular file (a folder). For keeping an output tree
// up to date, where an icon written 0.7 s before its picture is older.
int64_t FileModifiedNanoseconds(const char* path);
// The same of the regular file at path itself, when it holds sizeBytes: 0
// for a link there (what it leads to is not that file), a folder, or a file
// of another size. Times past 2262 are 2262's, as 64 bits of nanoseconds
// hold no later one.
int64_t RegularFileModifiedNanoseconds(const char* path, uint64_t sizeBytes);

// A file's size in bytes, -1 when it does not exist.
int64_t FileSizeBytes(const char* path);

// What one question about a file tells (stat; GetFileAttributesEx): its
// size (-1 when it does not exist) and, of a regular file, its time as
// FileModifiedNanoseconds gives it (0 for anything else).
struct FileFacts {
    int64_t sizeBytes = -1;
    int64_t modifiedNanoseconds = 0;
};
FileFacts ReadFileFacts(const char* path);

// The same of a file that listing (open) gave as entry, asked as cheaply as
// the system allows: relative to the listing's own folder on POSIX
// (fstatat: no lookup of the folders above it, each a round trip on a
// network file system), from the listing itself on Windows, where the
// entry has its size (its time is left 0: FileModifiedNanoseconds asks).
FileFacts ReadListedFileFacts(FolderListing listing, const FolderEntry& entry);
