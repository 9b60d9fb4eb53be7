// Temporary files and replacement through KERNEL32. The temporary name is our
// own, made beside the target so that the final MoveFileExA stays on one
// volume and replaces the target in one step; the file is created hidden and
// exclusively (CREATE_NEW never opens a stranger's file), and shown only as
// it takes the target's place.
#include "platform/files.h"
#include "platform/text.h"

#include <windows.h>
#include <shlwapi.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>

namespace {

// "~" and four hexadecimal digits: no longer than the shortest icon name,
// "a.ico", so that every icon whose path fits MAX_PATH has room for its
// temporary file. A name met already is passed over for the next.
constexpr unsigned kNameNumbers = 0x10000;
constexpr int kNameAttempts = 256;

// Shared by the command line's threads; started per process so that two
// runs in one folder seldom try the same names.
std::atomic<unsigned> nextNameNumber{static_cast<unsigned>(GetCurrentProcessId()) * 40503u};

// The handle as a stream, or null with the handle closed.
FILE* OpenAsStream(HANDLE handle) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) _close(descriptor);
    return file;
}

}  // namespace

FILE* CreateTempFileBeside(const char* targetPath, char* tempPath, size_t tempPathSize) {
    if (tempPathSize > 0) tempPath[0] = '\0';
    // The folder part, with its last backslash, as a character-aware scan finds it.
    const int folderBytes = static_cast<int>(PathFindFileNameA(targetPath) - targetPath);
    char name[MAX_PATH] = {};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const unsigned number = nextNameNumber.fetch_add(1) % kNameNumbers;
        const int written = snprintf(name, sizeof name, "%.*s~%04X", folderBytes, targetPath, number);
        if (written < 0 || static_cast<size_t>(written) >= sizeof name || static_cast<size_t>(written) >= tempPathSize) {
            return nullptr;
        }
        HANDLE handle = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return nullptr;
        }
        FILE* file = OpenAsStream(handle);
        if (file == nullptr) {
            DeleteFileA(name);
            return nullptr;
        }
        CopyText(tempPath, tempPathSize, name);
        return file;
    }
    return nullptr;
}

bool ReplaceFileWith(const char* tempPath, const char* targetPath) {
    // Shown first: a rename keeps the attributes.
    const DWORD attributes = GetFileAttributesA(tempPath);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0 &&
        !SetFileAttributesA(tempPath, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN))) {
        return false;
    }
    return MoveFileExA(tempPath, targetPath, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void RemoveFile(const char* path) {
    DeleteFileA(path);
}
