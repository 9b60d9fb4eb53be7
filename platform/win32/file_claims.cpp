// Identities by GetFileInformationByHandle, locks by LockFileEx on the
// stream's own handle: the lock is the handle's, so a second run's handle to
// the same file is refused it, and the system releases it with the process.
#include "platform/file_claims.h"

#include <windows.h>

#include <io.h>

namespace {

// Far past any end a report reaches; a locked range keeps other handles from
// reading it, so the range holds no byte of the file.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFEu;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFFu;

FileIdentity IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) return FileIdentity{};
    FileIdentity identity;
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.known = true;
    return identity;
}

HANDLE HandleOfStream(FILE* file) {
    return file != nullptr ? reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))) : INVALID_HANDLE_VALUE;
}

}  // namespace

FileIdentity IdentityOfStream(FILE* file) { return IdentityOfHandle(HandleOfStream(file)); }

// NUL and a console are character devices; a pipe is a pipe. A disk file
// that is a folder never opens as a stream.
StreamKind KindOfStream(FILE* file) {
    switch (GetFileType(HandleOfStream(file))) {
        case FILE_TYPE_DISK: return StreamKind::kRegularFile;
        case FILE_TYPE_CHAR:
        case FILE_TYPE_PIPE: return StreamKind::kDeviceOrPipe;
        default: break;
    }
    return StreamKind::kOther;
}

bool LockStreamAlone(FILE* file) {
    OVERLAPPED where = {};
    where.Offset = kLockOffsetLow;
    where.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(HandleOfStream(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
}

bool EmptyStream(FILE* file) { return std::fflush(file) == 0 && _chsize_s(_fileno(file), 0) == 0; }
