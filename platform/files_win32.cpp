// Temporary files and replacement through KERNEL32: GetTempFileNameA makes the
// unique name (and the empty file) in the target's folder, so that the final
// MoveFileExA stays on one volume and replaces the target in one step.
#include "platform/files.h"
#include "platform/text.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>

FILE* CreateTempFileBeside(const char* targetPath, char* tempPath, size_t tempPathSize) {
    char folder[MAX_PATH] = {};
    if (strlen(targetPath) + 1 > sizeof folder) return nullptr;
    CopyText(folder, sizeof folder, targetPath);
    PathRemoveFileSpecA(folder);
    if (folder[0] == '\0') snprintf(folder, sizeof folder, ".");

    char name[MAX_PATH] = {};
    if (GetTempFileNameA(folder, "tm", 0, name) == 0) return nullptr;
    FILE* file = nullptr;
    if (strlen(name) + 1 > tempPathSize || fopen_s(&file, name, "wb") != 0) {
        DeleteFileA(name);
        return nullptr;
    }
    CopyText(tempPath, tempPathSize, name);
    return file;
}

bool ReplaceFileWith(const char* tempPath, const char* targetPath) {
    return MoveFileExA(tempPath, targetPath, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void RemoveFile(const char* path) {
    DeleteFileA(path);
}
