// Files' modified times through utimensat, and the step of the times that a
// file system keeps.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdint>
#include <ctime>

#include "platform/files.h"
#include "platform/posix/descriptors.h"

namespace {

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

}  // namespace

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
