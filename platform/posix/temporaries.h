// The temporary files of the POSIX files: made under names of their own
// that tell which host and process made them, and swept once a folder when
// the run that left them has ended.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/files.h"

// A short hidden temporary file in folderFd, its name (behind folder, what
// its path begins with) in tempPath; null, with error set, when none can be
// made.
FILE* CreateTempFileAt(int folderFd, const char* folder, char* tempPath, size_t tempPathSize, FileError* error);

// Removes the temporary files of this program's ended runs on this host from
// the folder held by folderFd at path, once a folder in the process.
void SweepLeftovers(int folderFd, const std::string& path);
