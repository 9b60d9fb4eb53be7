// Telling whether two names lead to one file, and a file that one run holds
// alone: an exclusive lock that another run asks for without waiting, and
// emptying the file only once the lock is held. Nothing here knows what the
// file holds.
#pragma once

#include <cstdint>
#include <cstdio>

// Which file a name or an open file is: device and inode, or on Windows the
// volume's serial number and the file index.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool known = false;  // false: no such file, or it could not be asked
};

// Of an open stream, standard input included.
FileIdentity IdentityOfStream(FILE* file);

// Both known and the same file.
inline bool IsSameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

// What an open stream writes to: a regular file; a terminal, a null device
// or a pipe, which take bytes as they come and are neither emptied nor
// locked; or anything else (a block device, a socket).
enum class StreamKind : uint8_t { kRegularFile, kDeviceOrPipe, kOther };
StreamKind KindOfStream(FILE* file);

// Takes an exclusive lock on the open file without waiting; false when
// another process holds one (or locks are not to be had). The lock lasts
// until the file is closed or the process ends. On Windows the locked byte
// lies far past any end, so that readers of the file are never kept out.
bool LockStreamAlone(FILE* file);

// Empties the open file; false when that fails, errno saying why.
bool EmptyStream(FILE* file);
