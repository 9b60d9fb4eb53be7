// An entry's type as its folder's listing gives it (d_type), as find's and
// fd's walkers take it: asked of the file system, without following a link,
// only where the listing leaves it unknown (DT_UNKNOWN).
#pragma once

#include <dirent.h>
#include <sys/stat.h>

inline unsigned char ListedTypeOf(int folderFd, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type;
    struct stat info {};
    if (fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
    return S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
}
