#include "platform/posix/temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/posix/descriptors.h"

namespace {

std::atomic<unsigned> tempCounter{0};  // unique names across the CLI's threads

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

}  // namespace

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
