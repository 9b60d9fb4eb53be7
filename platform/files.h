// Opening a picture's file to read it, and writing a file so that readers see
// the old content or the whole new one, never a part: write to a temporary
// file beside the target, then replace the target with it. Each step that
// fails says why, in the terms both builds share. Nothing here knows what the
// bytes are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/paths.h"

#include "platform/paths.h"

// What a run tells apart when a file cannot be opened, made, written or put
// in place; the rest is kOther, named by its system's words alone.
enum class FileProblem : uint8_t {
    kNone,
    kNoSuchFile,
    kNotRegularFile,  // a folder, a FIFO, a device: no picture, whatever its name
    kTooManyOpenFiles,
    // A link (a symbolic link, a junction) where a folder below the output
    // root should be: an icon written there would land outside the root.
    kFolderIsLink,
    // A file or folder of the output tree that is no longer the one judged
    // for deletion (another file, a link): it is left where it is.
    kChangedSinceJudged,
    kOther,
};

struct FileError {
    FileProblem problem = FileProblem::kNone;
    // An errno value (ENOENT, EACCES, ENOSPC, ...); the window build turns its
    // system's codes into the same values, so that both builds say the same.
    // 0 for kNone and kNotRegularFile.
    int errorNumber = 0;
};

// The error of errorNumber, its problem told from it; kNone for 0.
FileError FileErrorOf(int errorNumber);

// True for the errors after which no file can be written where this one
// failed: no space left on the device, a read-only file system, a quota
// exceeded. A run stops starting files then, rather than fail each alike.
bool LeavesNoRoomToWrite(const FileError& error);

// The system's words for error, short and in lower case ("no space left on
// device", "permission denied"), the same in both builds for the common
// cases; "" for none.
std::string FileErrorText(const FileError& error);

// Opens path to be read ("rb") when it is a regular file. Never waits, as
// opening a FIFO (or a device) would until someone writes to it. Null, with
// why in *error, when it cannot or when path names anything else. facts,
// unless null, takes the open file's size and time from the question that
// found it regular, so that a reader needs no other.
FILE* OpenRegularFile(const char* path, FileError* error, FileFacts* facts);

// Creates and opens ("wb") a new, uniquely named temporary file in the folder
// of targetPath and puts its path into tempPath (tempPathSize bytes). Null,
// with why in *error when error is given, when no such file can be made
// (missing folder, no room in tempPath: ENAMETOOLONG).
FILE* CreateTempFileBeside(const char* targetPath, char* tempPath, size_t tempPathSize, FileError* error = nullptr);

// A folder of the output tree, open for icons to be written into it. The
// root is the user's and is followed where it is a link; every folder below
// it is made where missing and entered without following a link, so that a
// folder swapped for a link while a run writes cannot send an icon outside
// the root (the portable build holds each folder by its descriptor, the
// window build holds each open so that it cannot be renamed or removed).
// The handle is the backend's.
struct OutputFolder {
    void* handle = nullptr;
    std::string path;  // the root and the folders below it, for names that a signal removes
};

// Opens relativeFolder (empty for the root itself) below root, making root
// and every folder below it that is missing. False, with why in *error, when
// a folder cannot be made or opened, kFolderIsLink where one is a link.
// The first time a process opens a folder, the temporary files that runs of
// this program on this host left in it, ended before they could remove them
// (killed), are removed: never another host's, never a live process's. (The
// window build's temporary names are too short to say whose they are; it
// removes none.)
bool OpenOutputFolder(const char* root, const char* relativeFolder, OutputFolder* folder, FileError* error);
void CloseOutputFolder(OutputFolder* folder);  // accepts one never opened

// CreateTempFileBeside, ReplaceFileWith and RemoveFile inside an open output
// folder, on bare names: tempName gets the temporary file's name.
FILE* CreateTempFileIn(const OutputFolder& folder, char* tempName, size_t tempNameSize, FileError* error);
bool ReplaceFileIn(const OutputFolder& folder, const char* tempName, const char* name, FileError* error);
void RemoveFileIn(const OutputFolder& folder, const char* name);
// SetFileModifiedNanoseconds of the file name in an open output folder.
bool SetFileModifiedIn(const OutputFolder& folder, const char* name, int64_t nanoseconds);

// Puts tempPath in the place of targetPath in one step, replacing an existing
// file. False, both files as they were and why in *error when error is given,
// when that fails.
bool ReplaceFileWith(const char* tempPath, const char* targetPath, FileError* error = nullptr);

// Whether the file system that holds folder takes names that differ in
// letter case only for one name: always in the window build, as Windows'
// own do; elsewhere learnt from an entry of folder (of the nearest folder
// above that exists, when folder does not yet) by asking for its
// case-swapped twin, and in a folder without one from a temporary file made
// there, unless mayWrite is false (a run that writes nothing). True when
// that cannot be learnt: two pictures taken for one icon lose nothing, one
// icon taken for two loses a picture.
bool FolderFoldsCase(const char* folder, bool mayWrite = true);

// Async-signal-safe, so that an interrupt may remove what is under way.
void RemoveFile(const char* path);

// A folder of the output tree held while --delete removes from it, as rsync
// removes: the root as the user named it (followed where it is a link), and
// every folder below opened from its parent's own handle as itself, never
// through a link, and held (the portable build by its descriptor, the
// window build open without delete sharing), so that a folder swapped for
// a link cannot lead a removal outside the root. The handle is the
// backend's.
struct HeldFolder {
    void* handle = nullptr;
    std::string path;  // for the run's lines
};
// False, why in *error, when the folder cannot be opened; kFolderIsLink
// where name is a link.
bool HoldOutputRoot(const char* root, HeldFolder* folder, FileError* error);
bool HoldFolderIn(const HeldFolder& parent, const char* name, HeldFolder* folder, FileError* error);
void ReleaseHeldFolder(HeldFolder* folder);  // accepts one never held

// What makes the held folder the folder it is, as ReadFolderIdentity of
// platform/paths.h tells it of a path: IN's root found inside OUT.
bool ReadHeldFolderIdentity(const HeldFolder& folder, FolderIdentity* identity);

// Hands each entry of the held folder but "." and ".." to visit, as the
// folder holds it: a link is kAttributeLink and never kAttributeFolder;
// sizeBytes is not filled. False, why in *error, when the folder could not
// be listed to its end.
using VisitHeldEntryFn = void (*)(void* context, const FolderEntry& entry);
bool ListHeldFolder(const HeldFolder& folder, VisitHeldEntryFn visit, void* context, FileError* error);

// A file of a held folder opened as itself to be judged, and perhaps
// removed, without another program changing it meanwhile where the system
// allows (the window build shares it for reading only). The handle is the
// backend's.
struct FileToDelete {
    void* handle = nullptr;
    uint64_t sizeBytes = 0;
    std::vector<uint8_t> head;  // its first bytes, as many as asked for
};
// Opens name in folder when it is a regular file and no link, without
// waiting; anything else is never opened (a device's driver would run), and
// reads its first headBytes (fewer in a shorter file). False,
// why in *error, when it cannot be opened or is no such file.
bool OpenFileToDelete(const HeldFolder& folder, const char* name, size_t headBytes, FileToDelete* file,
                      FileError* error);
// Removes the file opened, relative to its held folder, once name is checked
// again to be that very file, no link; closes it whether or not. False, why
// in *error (kChangedSinceJudged for another file), when it is still there.
bool DeleteOpenedFile(const HeldFolder& folder, const char* name, FileToDelete* file, FileError* error);
void CloseFileToDelete(FileToDelete* file);  // accepts one never opened

// Removes the folder held in child, named name in parent, when it is empty
// and name still leads to it as itself, and releases it whether or not.
// False, why in *error, when it is still there.
bool DeleteHeldFolder(const HeldFolder& parent, const char* name, HeldFolder* child, FileError* error);

// Sets the last modification time of the file at path to nanoseconds since
// 1970 (as FileModifiedNanoseconds of platform/paths.h reads it), kept as
// finely as its file system keeps times; the access time stays. False when
// the time cannot be set.
bool SetFileModifiedNanoseconds(const char* path, int64_t nanoseconds);

// The step in which the file system that holds path keeps modification
// times, in nanoseconds: 2 s on FAT, 10 ms on exFAT, 100 ns on NTFS, 1 ns on
// ext4. A time copied there is the copy's to within one step.
int64_t ModifiedTimeStepNanoseconds(const char* path);
