// Temporary files and replacement through POSIX: the temporary name is made
// beside the target (O_CREAT | O_EXCL never opens a stranger's file) and
// rename() puts the whole file in place in one step.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {
std::atomic<unsigned> tempCounter{0};  // unique names across the CLI's threads
}

FILE* CreateTempFileBeside(const char* targetPath, char* tempPath, size_t tempPathSize) {
    const char* slash = strrchr(targetPath, '/');
    const std::string folder = slash ? std::string(targetPath, static_cast<size_t>(slash - targetPath) + 1) : "";
    // A short hidden name of our own: the target's name could be near the
    // 255-byte limit of one component. O_EXCL never reuses a stranger's file;
    // 0666 lets the umask decide, as for any file a user's tool writes.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int written = snprintf(tempPath, tempPathSize, "%s.tilemint-%ld-%u.tmp", folder.c_str(),
                                     static_cast<long>(getpid()), tempCounter.fetch_add(1));
        if (written < 0 || static_cast<size_t>(written) >= tempPathSize) break;
        const int fd = open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        FILE* file = fdopen(fd, "wb");
        if (!file) {
            close(fd);
            unlink(tempPath);
            break;
        }
        return file;
    }
    if (tempPathSize > 0) tempPath[0] = '\0';
    return nullptr;
}

bool ReplaceFileWith(const char* tempPath, const char* targetPath) {
    return rename(tempPath, targetPath) == 0;
}

void RemoveFile(const char* path) {
    unlink(path);
}
