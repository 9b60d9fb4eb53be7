// Identities by stat, locks by flock: a lock of the open file description,
// which a second run's open of the same file does not share, released by
// the system when the process ends however it ends.
#include "platform/file_claims.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileIdentity IdentityOfStat(const struct stat& status) {
    FileIdentity identity;
    identity.volume = static_cast<uint64_t>(status.st_dev);
    identity.index = static_cast<uint64_t>(status.st_ino);
    identity.known = true;
    return identity;
}

}  // namespace

FileIdentity IdentityOfStream(FILE* file) {
    struct stat status {};
    if (file == nullptr || fstat(fileno(file), &status) != 0) return FileIdentity{};
    return IdentityOfStat(status);
}

StreamKind KindOfStream(FILE* file) {
    struct stat status {};
    if (file == nullptr || fstat(fileno(file), &status) != 0) return StreamKind::kOther;
    if (S_ISREG(status.st_mode)) return StreamKind::kRegularFile;
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) return StreamKind::kDeviceOrPipe;
    return StreamKind::kOther;
}

bool LockStreamAlone(FILE* file) { return flock(fileno(file), LOCK_EX | LOCK_NB) == 0; }

bool EmptyStream(FILE* file) { return std::fflush(file) == 0 && ftruncate(fileno(file), 0) == 0; }
