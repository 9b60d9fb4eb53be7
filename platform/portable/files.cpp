// Files through POSIX: a picture's file opened without blocking and judged
// by its type before it is read; the temporary name made beside the target
// (O_CREAT | O_EXCL never opens a stranger's file) and rename() putting the
// whole file in place in one step; output folders held by descriptors from
// the root down, with O_NOFOLLOW. Failures are errno's own values.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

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

// This host's name as a temporary file's name carries it: letters, digits,
// '-' and '_' kept, any other byte '_'; and the number of the process's PID
// namespace where it can be read, since containers that share a host name
// (and an output folder) each count their processes from 1. Empty when the
// system gives no name, and then no leftover is taken for this host's.
std::string HostTag() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "";
    std::string tag = name;
    for (char& c : tag) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    }
    char space[64] = {};  // "pid:[4026531836]"
    const ssize_t length = readlink("/proc/self/ns/pid", space, sizeof space - 1);
    unsigned long long number = 0;
    if (length > 0 && sscanf(space, "pid:[%llu]", &number) == 1) tag += "_" + std::to_string(number);
    return tag;
}

const std::string& OwnHostTag() {
    static const std::string tag = HostTag();
    return tag;
}

constexpr char kTempPrefix[] = ".tilemint-";
constexpr char kTempSuffix[] = ".tmp";

// A short hidden name of our own, ".tilemint-HOST-PID-N.tmp", created in
// folderFd (folder is what its path begins with): the target's name could be
// near the 255-byte limit of one component, and the host and the process in
// the name let a later run tell what a killed one left. O_EXCL never reuses
// a stranger's file, O_NOFOLLOW never writes through a link of that name;
// 0666 lets the umask decide, as for any file a user's tool writes.
FILE* CreateTempFileAt(int folderFd, const char* folder, char* tempPath, size_t tempPathSize, FileError* error) {
    int failure = EEXIST;  // a hundred names, each met already
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int written = snprintf(tempPath, tempPathSize, "%s%s%s-%ld-%u%s", folder, kTempPrefix,
                                     OwnHostTag().c_str(), static_cast<long>(getpid()), tempCounter.fetch_add(1),
                                     kTempSuffix);
        if (written < 0 || static_cast<size_t>(written) >= tempPathSize) {
            failure = ENAMETOOLONG;
            break;
        }
        const int fd = openat(folderFd, tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            failure = errno;
            if (failure == EEXIST) continue;
            break;
        }
        FILE* file = fdopen(fd, "wb");
        if (!file) {
            failure = errno;
            close(fd);
            unlinkat(folderFd, tempPath, 0);
            break;
        }
        return file;
    }
    if (tempPathSize > 0) tempPath[0] = '\0';
    NoteError(error, FileErrorOf(failure));
    return nullptr;
}

// The process whose temporary file name is, when name is one of this
// program's on this host: 0 for any other name.
pid_t OwnerOnThisHost(const char* name) {
    const size_t length = strlen(name);
    const size_t prefix = strlen(kTempPrefix);
    const size_t suffix = strlen(kTempSuffix);
    if (OwnHostTag().empty() || length <= prefix + suffix || strncmp(name, kTempPrefix, prefix) != 0 ||
        strcmp(name + length - suffix, kTempSuffix) != 0) {
        return 0;
    }
    // HOST-PID-N: a host may hold '-', the two numbers never do.
    const std::string middle(name + prefix, length - prefix - suffix);
    const size_t counterDash = middle.rfind('-');
    const size_t pidDash = counterDash == std::string::npos || counterDash == 0 ? std::string::npos
                                                                               : middle.rfind('-', counterDash - 1);
    if (pidDash == std::string::npos || middle.compare(0, pidDash, OwnHostTag()) != 0 ||
        pidDash != OwnHostTag().size()) {
        return 0;
    }
    const std::string pid = middle.substr(pidDash + 1, counterDash - pidDash - 1);
    const std::string counter = middle.substr(counterDash + 1);
    const auto allDigits = [](const std::string& text) {
        return !text.empty() && text.size() <= 9 &&
               std::all_of(text.begin(), text.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); });
    };
    return allDigits(pid) && allDigits(counter) ? static_cast<pid_t>(strtol(pid.c_str(), nullptr, 10)) : 0;
}

bool IsLeftoverOfEndedRun(int folderFd, const char* name) {
    const pid_t owner = OwnerOnThisHost(name);
    if (owner <= 0 || owner == getpid()) return false;
    // EPERM: another user's process, alive.
    if (kill(owner, 0) == 0 || errno != ESRCH) return false;
    struct stat info {};
    return fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// The folders swept already by this process, by identity and path: once a
// folder, not once a file.
std::mutex sweptLock;
std::set<std::tuple<dev_t, ino_t, std::string>> sweptFolders;

bool IsFirstSweep(int folderFd, const std::string& path) {
    struct stat info {};
    if (fstat(folderFd, &info) != 0) return false;
    const std::lock_guard<std::mutex> hold(sweptLock);
    return sweptFolders.emplace(info.st_dev, info.st_ino, path).second;
}

void SweepLeftovers(int folderFd, const std::string& path) {
    if (!IsFirstSweep(folderFd, path)) return;
    const int listingFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listingFd >= 0 ? fdopendir(listingFd) : nullptr;
    if (listing == nullptr) {
        if (listingFd >= 0) close(listingFd);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        if (IsLeftoverOfEndedRun(folderFd, entry->d_name)) unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(listing);
}

// A folder below an open one, made where missing, never through a link.
int OpenFolderBelow(int parentFd, const char* name, FileError* error) {
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && (mkdirat(parentFd, name, 0777) == 0 || errno == EEXIST)) {
        fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd >= 0) return fd;
    const int failure = errno;
    struct stat info {};
    if (fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        error->problem = FileProblem::kFolderIsLink;
        error->errorNumber = 0;
    } else {
        *error = FileErrorOf(failure);
    }
    return -1;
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

// The nearest folder of path, or above it, that exists ("." for a relative
// path none of whose folders does).
std::string NearestFolder(const char* path) {
    std::string folder = path;
    struct stat info {};
    while (!folder.empty() && !(stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? "" : folder.substr(0, slash == 0 ? 1 : slash);
    }
    return folder.empty() ? "." : folder;
}

// 1 when the name of an entry of folder with each ASCII letter's case
// swapped names that entry itself, 0 when it names another or none, -1 when
// name has no letter or cannot be looked at.
int TwinIsItself(const std::string& folder, const char* name) {
    std::string twin = name;
    for (char& c : twin) {
        const unsigned char letter = static_cast<unsigned char>(c);
        c = static_cast<char>(islower(letter) ? toupper(letter) : tolower(letter));
    }
    struct stat entry {};
    struct stat found {};
    if (twin == name || lstat((folder + "/" + name).c_str(), &entry) != 0) return -1;
    if (lstat((folder + "/" + twin).c_str(), &found) != 0) return errno == ENOENT ? 0 : -1;
    return entry.st_dev == found.st_dev && entry.st_ino == found.st_ino ? 1 : 0;
}

// TwinIsItself of the first entry of folder that answers, so that a folder
// that holds anything is asked without a write; -1 when none does.
int AnswerFromAnEntry(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    int answer = -1;
    for (const dirent* entry = listing ? readdir(listing) : nullptr; entry != nullptr && answer < 0;
         entry = readdir(listing)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            answer = TwinIsItself(folder, entry->d_name);
        }
    }
    if (listing != nullptr) closedir(listing);
    return answer;
}

// utimensat of name in folderFd, the access time left as it is.
bool SetModifiedAt(int folderFd, const char* name, int flags, int64_t nanoseconds) {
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
    return utimensat(folderFd, name, times, flags) == 0;
}

int DescriptorOf(const OutputFolder& folder) {
    return folder.handle != nullptr ? *static_cast<const int*>(folder.handle) : -1;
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

bool FolderFoldsCase(const char* folder, bool mayWrite) {
    const std::string nearest = NearestFolder(folder);
    const int answer = AnswerFromAnEntry(nearest);
    if (answer >= 0) return answer == 1;
    char tempPath[2 * 4096] = {};
    FILE* file = mayWrite ? CreateTempFileBeside((nearest + "/probe").c_str(), tempPath, sizeof tempPath) : nullptr;
    if (file == nullptr) return true;
    fclose(file);
    const int folds = TwinIsItself(nearest, FileNameOf(tempPath));
    unlink(tempPath);
    return folds != 0;
}

void RemoveFile(const char* path) {
    unlink(path);
}

namespace {

// A held folder's descriptor and its device and inode, as opened.
struct HeldDescriptor {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

int DescriptorOf(const HeldFolder& folder) {
    return folder.handle != nullptr ? static_cast<const HeldDescriptor*>(folder.handle)->fd : -1;
}

// The folder fd as a held folder named path; fd is closed when it cannot be.
bool KeepHeld(int fd, std::string path, HeldFolder* folder, FileError* error) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        *error = FileErrorOf(errno);
        close(fd);
        return false;
    }
    folder->handle = std::make_unique<HeldDescriptor>(HeldDescriptor{fd, info.st_dev, info.st_ino}).release();
    folder->path = std::move(path);
    return true;
}

// What a file opened to be deleted holds: its descriptor and what it was.
struct OpenedFile {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

bool IsEntryOf(int folderFd, const char* name, dev_t device, ino_t inode, mode_t type) {
    struct stat info {};
    return fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && (info.st_mode & S_IFMT) == type &&
           info.st_dev == device && info.st_ino == inode;
}

FileError ChangedSinceJudged() {
    FileError error;
    error.problem = FileProblem::kChangedSinceJudged;
    return error;
}

uint32_t AttributesOf(int folderFd, const dirent& entry) {
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat info {};
        if (fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
    }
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
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat info {};
        const int failure = errno;
        const bool link = fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        *error = link ? FileError{FileProblem::kFolderIsLink, 0} : FileErrorOf(failure);
        return false;
    }
    std::string path = parent.path;
    if (path.back() != '/') path += '/';
    return KeepHeld(fd, path + name, folder, error);
}

void ReleaseHeldFolder(HeldFolder* folder) {
    if (folder->handle == nullptr) return;
    std::unique_ptr<HeldDescriptor> held(static_cast<HeldDescriptor*>(folder->handle));
    close(held->fd);
    folder->handle = nullptr;
}

bool ReadHeldFolderIdentity(const HeldFolder& folder, FolderIdentity* identity) {
    const auto* held = static_cast<const HeldDescriptor*>(folder.handle);
    if (held == nullptr) return false;
    identity->volume = static_cast<uint64_t>(held->device);
    identity->index = static_cast<uint64_t>(held->inode);
    return true;
}

bool ListHeldFolder(const HeldFolder& folder, VisitHeldEntryFn visit, void* context) {
    const int fd = DescriptorOf(folder);
    const int listingFd = fd >= 0 ? openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* listing = listingFd >= 0 ? fdopendir(listingFd) : nullptr;
    if (listing == nullptr) {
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
    // O_NOFOLLOW: a link is not the file; O_NONBLOCK: a FIFO of that name
    // would wait for a writer.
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
    file->handle = std::make_unique<OpenedFile>(OpenedFile{fd, info.st_dev, info.st_ino}).release();
    return true;
}

bool DeleteOpenedFile(const HeldFolder& folder, const char* name, FileToDelete* file, FileError* error) {
    const auto* opened = static_cast<const OpenedFile*>(file->handle);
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

void CloseFileToDelete(FileToDelete* file) {
    if (file->handle == nullptr) return;
    std::unique_ptr<OpenedFile> opened(static_cast<OpenedFile*>(file->handle));
    close(opened->fd);
    file->handle = nullptr;
}

bool DeleteHeldFolder(const HeldFolder& parent, const char* name, HeldFolder* child, FileError* error) {
    const auto* held = static_cast<const HeldDescriptor*>(child->handle);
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

bool SetFileModifiedNanoseconds(const char* path, int64_t nanoseconds) {
    return SetModifiedAt(AT_FDCWD, path, 0, nanoseconds);
}

bool SetFileModifiedIn(const OutputFolder& folder, const char* name, int64_t nanoseconds) {
    return SetModifiedAt(DescriptorOf(folder), name, AT_SYMLINK_NOFOLLOW, nanoseconds);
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
