// Writing a file so that readers see the old content or the whole new one,
// never a part: write to a temporary file beside the target, then replace the
// target with it. Nothing here knows what the bytes are.
#pragma once

#include <cstddef>
#include <cstdio>

// Creates and opens ("wb") a new, uniquely named temporary file in the folder
// of targetPath and puts its path into tempPath (tempPathSize bytes). Null
// when no such file can be made (missing folder, no room in tempPath).
FILE* CreateTempFileBeside(const char* targetPath, char* tempPath, size_t tempPathSize);

// Puts tempPath in the place of targetPath in one step, replacing an existing
// file. False, both files as they were, when that fails.
bool ReplaceFileWith(const char* tempPath, const char* targetPath);

// Async-signal-safe, so that an interrupt may remove what is under way.
void RemoveFile(const char* path);
