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

// What a run tells apart when a file cannot be opened, made, written or put
// in place; the rest is kOther, named by its system's words alone.
enum class FileProblem : uint8_t {
    kNone,
    kNoSuchFile,
    kNotRegularFile,  // a folder, a FIFO, a device: no picture, whatever its name
    kTooManyOpenFiles,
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
// why in *error, when it cannot or when path names anything else.
FILE* OpenRegularFile(const char* path, FileError* error);

// Creates and opens ("wb") a new, uniquely named temporary file in the folder
// of targetPath and puts its path into tempPath (tempPathSize bytes). Null,
// with why in *error when error is given, when no such file can be made
// (missing folder, no room in tempPath: ENAMETOOLONG).
FILE* CreateTempFileBeside(const char* targetPath, char* tempPath, size_t tempPathSize, FileError* error = nullptr);

// Puts tempPath in the place of targetPath in one step, replacing an existing
// file. False, both files as they were and why in *error when error is given,
// when that fails.
bool ReplaceFileWith(const char* tempPath, const char* targetPath, FileError* error = nullptr);

// Async-signal-safe, so that an interrupt may remove what is under way.
void RemoveFile(const char* path);

// Removes the file at path, or the folder when folder is set and it is
// empty. False, why in *error, when it is still there.
bool DeletePath(const char* path, bool folder, FileError* error);

// Sets the last modification time of the file at path to nanoseconds since
// 1970 (as FileModifiedNanoseconds of platform/paths.h reads it), kept as
// finely as its file system keeps times; the access time stays. False when
// the time cannot be set.
bool SetFileModifiedNanoseconds(const char* path, int64_t nanoseconds);

// The step in which the file system that holds path keeps modification
// times, in nanoseconds: 2 s on FAT, 10 ms on exFAT, 100 ns on NTFS, 1 ns on
// ext4. A time copied there is the copy's to within one step.
int64_t ModifiedTimeStepNanoseconds(const char* path);
