// Files through POSIX: a picture's file opened without blocking and judged
// by its type before it is read; rename() putting the whole file in place in
// one step; output folders held by descriptors from the root down, with
// O_NOFOLLOW. Failures are errno's own values.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/file_facts.h"
#include "platform/posix/temporaries.h"

namespace {


// A descriptor open without O_NONBLOCK from here on, or why not: anything
// but a regular file is refused before a byte of it is read.
FileError KeepIfRegular(int fd, FileFacts* facts) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return FileErrorOf(errno);
    if (!S_ISREG(info.st_mode)) {
        FileError error;
        error.problem = FileProblem::kNotRegularFile;
        return error;
    }
    if (facts != nullptr) *facts = FactsOfStatus(info);
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) return FileErrorOf(errno);
    return FileError{};
}


// A folder below an open one, made where missing, never through a link.
int OpenFolderBelow(int parentFd, const char* name, FileError* error) {
    int fd = OpenFolderAsItself(parentFd, name, error);
    if (fd < 0 && error->errorNumber == ENOENT && (mkdirat(parentFd, name, 0777) == 0 || errno == EEXIST)) {
        fd = OpenFolderAsItself(parentFd, name, error);
    }
    return fd;
}

// The root as the user named it, links followed; made when it is missing.
int OpenRoot(const char* root, FileError* error) {
    const std::string path = *root != '\0' ? root : ".";
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        MakeFolderPath((path + "/").c_str());
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) *error = FileErrorOf(errno);
    return fd;
}



}  // namespace

int OpenFolderAsItself(int parentFd, const char* name, FileError* error) {
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    const int failure = errno;
    struct stat info {};
    // A missing name is no link: its folder is the caller's to make.
    if (failure != ENOENT && fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        *error = FileError{FileProblem::kFolderIsLink, 0};
    } else {
        *error = FileErrorOf(failure);
    }
    return -1;
}

int DescriptorOf(const OutputFolder& folder) {
    return folder.handle != nullptr ? *static_cast<const int*>(folder.handle) : -1;
}

FILE* OpenRegularFile(const char* path, FileError* error, FileFacts* facts) {
    // O_NONBLOCK: opening a FIFO waits until something writes to it, which
    // may be never; O_NOCTTY: a terminal named *.jpg stays no one's.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = FileErrorOf(errno);
        return nullptr;
    }
    *error = KeepIfRegular(fd, facts);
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
    return CreateTempFileAt(AT_FDCWD, folder.c_str(), tempPath, tempPathSize, error);
}

bool OpenOutputFolder(const char* root, const char* relativeFolder, OutputFolder* folder, FileError* error) {
    *error = FileError{};
    int fd = OpenRoot(root, error);
    std::string path = *root != '\0' ? root : ".";
    for (const char* at = relativeFolder; fd >= 0 && *at != '\0';) {
        const char* end = strchr(at, '/');
        const std::string name = end ? std::string(at, static_cast<size_t>(end - at)) : std::string(at);
        at = end ? end + 1 : at + name.size();
        if (name.empty()) continue;
        const int below = OpenFolderBelow(fd, name.c_str(), error);
        close(fd);
        fd = below;
        if (path.back() != '/') path += '/';
        path += name;
    }
    if (fd < 0) return false;
    SweepLeftovers(fd, path);
    folder->handle = std::make_unique<int>(fd).release();  // owned until CloseOutputFolder
    folder->path = path;
    return true;
}

void CloseOutputFolder(OutputFolder* folder) {
    if (folder->handle == nullptr) return;
    std::unique_ptr<int> fd(static_cast<int*>(folder->handle));
    close(*fd);
    folder->handle = nullptr;
}

FILE* CreateTempFileIn(const OutputFolder& folder, char* tempName, size_t tempNameSize, FileError* error) {
    return CreateTempFileAt(DescriptorOf(folder), "", tempName, tempNameSize, error);
}

bool ReplaceFileIn(const OutputFolder& folder, const char* tempName, const char* name, FileError* error) {
    const int fd = DescriptorOf(folder);
    if (renameat(fd, tempName, fd, name) == 0) return true;
    NoteError(error, FileErrorOf(errno));
    return false;
}

void RemoveFileIn(const OutputFolder& folder, const char* name) {
    unlinkat(DescriptorOf(folder), name, 0);
}

bool ReplaceFileWith(const char* tempPath, const char* targetPath, FileError* error) {
    if (rename(tempPath, targetPath) == 0) return true;
    NoteError(error, FileErrorOf(errno));
    return false;
}


void RemoveFile(const char* path) {
    unlink(path);
}

