// Files through POSIX: a picture's file opened without blocking and judged
// by its type before it is read; the temporary name made beside the target
// (O_CREAT | O_EXCL never opens a stranger's file) and rename() putting the
// whole file in place in one step. Failures are errno's own values.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

std::atomic<unsigned> tempCounter{0};  // unique names across the CLI's threads

void NoteError(FileError* error, const FileError& what) {
    if (error != nullptr) *error = what;
}

// A descriptor open without O_NONBLOCK from here on, or why not: anything
// but a regular file is refused before a byte of it is read.
FileError KeepIfRegular(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return FileErrorOf(errno);
    if (!S_ISREG(info.st_mode)) {
        FileError error;
        error.problem = FileProblem::kNotRegularFile;
        return error;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) return FileErrorOf(errno);
    return FileError{};
}

}  // namespace

FILE* OpenRegularFile(const char* path, FileError* error) {
    // O_NONBLOCK: opening a FIFO waits until something writes to it, which
    // may be never; O_NOCTTY: a terminal named *.jpg stays no one's.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = FileErrorOf(errno);
        return nullptr;
    }
    *error = KeepIfRegular(fd);
    FILE* file = error->problem == FileProblem::kNone ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        if (error->problem == FileProblem::kNone) *error = FileErrorOf(errno);
        close(fd);
    }
    return file;
}

FILE* CreateTempFileBeside(const char* targetPath, char* tempPath, size_t tempPathSize, FileError* error) {
    const char* slash = strrchr(targetPath, '/');
    const std::string folder = slash ? std::string(targetPath, static_cast<size_t>(slash - targetPath) + 1) : "";
    // A short hidden name of our own: the target's name could be near the
    // 255-byte limit of one component. O_EXCL never reuses a stranger's file;
    // 0666 lets the umask decide, as for any file a user's tool writes.
    int failure = EEXIST;  // a hundred names, each met already
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int written = snprintf(tempPath, tempPathSize, "%s.tilemint-%ld-%u.tmp", folder.c_str(),
                                     static_cast<long>(getpid()), tempCounter.fetch_add(1));
        if (written < 0 || static_cast<size_t>(written) >= tempPathSize) {
            failure = ENAMETOOLONG;
            break;
        }
        const int fd = open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            failure = errno;
            if (failure == EEXIST) continue;
            break;
        }
        FILE* file = fdopen(fd, "wb");
        if (!file) {
            failure = errno;
            close(fd);
            unlink(tempPath);
            break;
        }
        return file;
    }
    if (tempPathSize > 0) tempPath[0] = '\0';
    NoteError(error, FileErrorOf(failure));
    return nullptr;
}

bool ReplaceFileWith(const char* tempPath, const char* targetPath, FileError* error) {
    if (rename(tempPath, targetPath) == 0) return true;
    NoteError(error, FileErrorOf(errno));
    return false;
}

void RemoveFile(const char* path) {
    unlink(path);
}

bool DeletePath(const char* path, bool folder, FileError* error) {
    if ((folder ? rmdir(path) : unlink(path)) == 0) return true;
    *error = FileErrorOf(errno);
    return false;
}

bool SetFileModifiedNanoseconds(const char* path, int64_t nanoseconds) {
    constexpr int64_t kNanosecondsPerSecond = 1000000000;
    int64_t seconds = nanoseconds / kNanosecondsPerSecond;
    int64_t rest = nanoseconds % kNanosecondsPerSecond;
    if (rest < 0) {  // before 1970: tv_nsec counts forward from a whole second
        rest += kNanosecondsPerSecond;
        --seconds;
    }
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(rest);
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

namespace {

// The file systems whose times are coarser than a nanosecond, by statfs's
// f_type (linux/magic.h); any other keeps nanoseconds, as ext4, XFS, Btrfs
// and tmpfs do.
struct TimeStep {
    uint32_t fileSystem;
    int64_t stepNanoseconds;
};
constexpr TimeStep kTimeSteps[] = {
    {0x4d44, 2000000000},      // FAT (msdos, vfat)
    {0x2011bab0, 10000000},    // exFAT
    {0x5346544e, 100},         // NTFS (ntfs3)
    {0xfe534d42, 100},         // SMB2 and SMB3: the server's NTFS times
    {0xff534d42, 100},         // CIFS
    {0x482b, 1000000000},      // HFS+
    {0x9660, 1000000000},      // ISO 9660
    // FUSE: what lies behind it (ntfs-3g, a FAT or exFAT driver, sshfs)
    // cannot be told, so the coarsest of them.
    {0x65735546, 2000000000},
};

}  // namespace

int64_t ModifiedTimeStepNanoseconds(const char* path) {
    struct statfs info {};
    if (statfs(path, &info) != 0) return 1;
    for (const TimeStep& known : kTimeSteps) {
        if (known.fileSystem == static_cast<uint32_t>(info.f_type)) return known.stepNanoseconds;
    }
    return 1;
}
