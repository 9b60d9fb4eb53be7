// What the POSIX files share among their files: an output folder is held by
// its descriptor, and a failure is noted where the caller asked for it.
#pragma once

#include "platform/files.h"

// The descriptor that folder holds; -1 when it holds none.
int DescriptorOf(const OutputFolder& folder);

// The folder name below parentFd, opened as itself and never through a
// link (kFolderIsLink then); -1 with *error on failure.
int OpenFolderAsItself(int parentFd, const char* name, FileError* error);

// *error = what, when the caller passed an error to fill.
inline void NoteError(FileError* error, const FileError& what) {
    if (error != nullptr) *error = what;
}
