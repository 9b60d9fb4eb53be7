// Folders held for --delete by descriptors from the output root down, each
// below the first opened with O_NOFOLLOW, and files removed relative to
// their held folder with unlinkat once fstatat finds that very file (device
// and inode) at the name still; an emptied folder alike, with AT_REMOVEDIR.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/posix/descriptors.h"
#include "platform/paths.h"
#include "platform/posix/listed_type.h"
#include "platform/text.h"

namespace {

// A held folder's or an opened file's descriptor, and the device and inode
// it had when opened.
struct OpenDescriptor {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

int DescriptorOf(const HeldFolder& folder) {
    return folder.handle != nullptr ? static_cast<const OpenDescriptor*>(folder.handle)->fd : -1;
}

// Closes what a held folder's or an opened file's handle holds; accepts
// one never opened.
void CloseHeld(void** handle) {
    if (*handle == nullptr) return;
    std::unique_ptr<OpenDescriptor> held(static_cast<OpenDescriptor*>(*handle));
    close(held->fd);
    *handle = nullptr;
}

// The folder fd as a held folder named path; fd is closed when it cannot be.
bool KeepHeld(int fd, std::string path, HeldFolder* folder, FileError* error) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        *error = FileErrorOf(errno);
        close(fd);
        return false;
    }
    folder->handle = std::make_unique<OpenDescriptor>(OpenDescriptor{fd, info.st_dev, info.st_ino}).release();
    folder->path = std::move(path);
    return true;
}

bool IsEntryOf(int folderFd, const char* name, dev_t device, ino_t inode, mode_t type) {
    struct stat info {};
    return fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && (info.st_mode & S_IFMT) == type &&
           info.st_dev == device && info.st_ino == inode;
}

// Asked of a file before it is opened: opening a device runs its driver (a
// tape rewinds, a watchdog starts), and opening a FIFO lets its writer go.
bool IsRegularEntry(int folderFd, const char* name, FileError* error) {
    struct stat info {};
    if (fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        *error = FileErrorOf(errno);
        return false;
    }
    if (S_ISREG(info.st_mode)) return true;
    *error = FileError{FileProblem::kNotRegularFile, 0};
    return false;
}

FileError ChangedSinceJudged() {
    FileError error;
    error.problem = FileProblem::kChangedSinceJudged;
    return error;
}

uint32_t AttributesOf(int folderFd, const dirent& entry) {
    const unsigned char type = ListedTypeOf(folderFd, entry);
    if (type == DT_DIR) return kAttributeFolder;
    return type == DT_LNK ? kAttributeLink : 0;
}

}  // namespace

bool HoldOutputRoot(const char* root, HeldFolder* folder, FileError* error) {
    const std::string path = *root != '\0' ? root : ".";
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = FileErrorOf(errno);
        return false;
    }
    return KeepHeld(fd, path, folder, error);
}

bool HoldFolderIn(const HeldFolder& parent, const char* name, HeldFolder* folder, FileError* error) {
    const int parentFd = DescriptorOf(parent);
    const int fd = OpenFolderAsItself(parentFd, name, error);
    if (fd < 0) return false;
    std::string path = parent.path;
    if (path.back() != '/') path += '/';
    return KeepHeld(fd, path + name, folder, error);
}

void ReleaseHeldFolder(HeldFolder* folder) { CloseHeld(&folder->handle); }

bool ReadHeldFolderIdentity(const HeldFolder& folder, FolderIdentity* identity) {
    const auto* held = static_cast<const OpenDescriptor*>(folder.handle);
    if (held == nullptr) return false;
    identity->volume = static_cast<uint64_t>(held->device);
    identity->index = static_cast<uint64_t>(held->inode);
    return true;
}

bool ListHeldFolder(const HeldFolder& folder, VisitHeldEntryFn visit, void* context, FileError* error) {
    const int fd = DescriptorOf(folder);
    const int listingFd = fd >= 0 ? openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* listing = listingFd >= 0 ? fdopendir(listingFd) : nullptr;
    if (listing == nullptr) {
        *error = FileErrorOf(fd >= 0 ? errno : EBADF);
        if (listingFd >= 0) close(listingFd);
        return false;
    }
    FolderEntry entry;
    bool whole = true;
    for (;;) {
        errno = 0;
        const dirent* found = readdir(listing);
        if (found == nullptr) {
            whole = errno == 0;
            if (!whole) *error = FileErrorOf(errno);
            break;
        }
        if (strcmp(found->d_name, ".") == 0 || strcmp(found->d_name, "..") == 0) continue;
        if (strlen(found->d_name) >= sizeof entry.name) continue;  // no such name on this system
        entry.attributes = AttributesOf(fd, *found);
        CopyText(entry.name, sizeof entry.name, found->d_name);
        visit(context, entry);
    }
    closedir(listing);
    return whole;
}

bool OpenFileToDelete(const HeldFolder& folder, const char* name, size_t headBytes, FileToDelete* file,
                      FileError* error) {
    if (!IsRegularEntry(DescriptorOf(folder), name, error)) return false;
    // Swapped meanwhile, still never followed nor waited on: O_NOFOLLOW, a
    // link is not the file; O_NONBLOCK, a FIFO would wait for a writer.
    const int fd = openat(DescriptorOf(folder), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = FileErrorOf(errno == ELOOP ? ENOENT : errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = FileError{FileProblem::kNotRegularFile, 0};
        close(fd);
        return false;
    }
    file->head.assign(headBytes, 0);
    const ssize_t read = pread(fd, file->head.data(), headBytes, 0);
    file->head.resize(read > 0 ? static_cast<size_t>(read) : 0);
    file->sizeBytes = static_cast<uint64_t>(info.st_size);
    file->handle = std::make_unique<OpenDescriptor>(OpenDescriptor{fd, info.st_dev, info.st_ino}).release();
    return true;
}

bool DeleteOpenedFile(const HeldFolder& folder, const char* name, FileToDelete* file, FileError* error) {
    const auto* opened = static_cast<const OpenDescriptor*>(file->handle);
    const int folderFd = DescriptorOf(folder);
    bool deleted = false;
    if (opened == nullptr || !IsEntryOf(folderFd, name, opened->device, opened->inode, S_IFREG)) {
        *error = ChangedSinceJudged();
    } else if (unlinkat(folderFd, name, 0) == 0) {
        deleted = true;
    } else {
        *error = FileErrorOf(errno);
    }
    CloseFileToDelete(file);
    return deleted;
}

void CloseFileToDelete(FileToDelete* file) { CloseHeld(&file->handle); }

bool DeleteHeldFolder(const HeldFolder& parent, const char* name, HeldFolder* child, FileError* error) {
    const auto* held = static_cast<const OpenDescriptor*>(child->handle);
    const int parentFd = DescriptorOf(parent);
    bool deleted = false;
    if (held == nullptr || !IsEntryOf(parentFd, name, held->device, held->inode, S_IFDIR)) {
        *error = ChangedSinceJudged();
    } else if (unlinkat(parentFd, name, AT_REMOVEDIR) == 0) {
        deleted = true;
    } else {
        *error = FileErrorOf(errno);
    }
    ReleaseHeldFolder(child);
    return deleted;
}
