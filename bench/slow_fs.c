/* A read-only FUSE passthrough that waits a fixed time in every metadata
 * call, as a file server across a network does: each stat, lookup, open
 * and folder read costs one round trip. The kernel caches no attribute and
 * no name (every timeout 0), so each question a program asks reaches here.
 * Reads of file contents do not wait.
 *
 *   slow_fs ROOT MOUNTPOINT DELAY_US [fuse options, e.g. -f]
 *
 * Built by bench/walk.py with libfuse3-dev; unmount with fusermount3 -u. */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static const char *root;
static long delay_us;

static void wait_round_trip(void) {
    struct timespec pause = {delay_us / 1000000, (delay_us % 1000000) * 1000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

/* ROOT joined with the mount's path; -ENAMETOOLONG when it does not fit. */
static int real_path(const char *path, char *out) {
    return snprintf(out, PATH_MAX, "%s%s", root, path) < PATH_MAX ? 0 : -ENAMETOOLONG;
}

static void *slow_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
    (void)conn;
    cfg->use_ino = 1;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    return NULL;
}

static int slow_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
    wait_round_trip();
    if (fi != NULL) return fstat((int)fi->fh, st) == 0 ? 0 : -errno;
    char real[PATH_MAX];
    int problem = real_path(path, real);
    if (problem != 0) return problem;
    return lstat(real, st) == 0 ? 0 : -errno;
}

static int slow_readlink(const char *path, char *buffer, size_t size) {
    wait_round_trip();
    char real[PATH_MAX];
    int problem = real_path(path, real);
    if (problem != 0) return problem;
    ssize_t length = readlink(real, buffer, size - 1);
    if (length < 0) return -errno;
    buffer[length] = '\0';
    return 0;
}

static int slow_opendir(const char *path, struct fuse_file_info *fi) {
    wait_round_trip();
    char real[PATH_MAX];
    int problem = real_path(path, real);
    if (problem != 0) return problem;
    DIR *folder = opendir(real);
    if (folder == NULL) return -errno;
    fi->fh = (uint64_t)(uintptr_t)folder;
    return 0;
}

/* The whole folder in one call, each entry with its type (d_type), as a
 * server's READDIR gives names and types without their attributes. */
static int slow_readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
    (void)path;
    (void)offset;
    (void)flags;
    wait_round_trip();
    DIR *folder = (DIR *)(uintptr_t)fi->fh;
    rewinddir(folder);
    for (struct dirent *entry; (entry = readdir(folder)) != NULL;) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = entry->d_ino;
        st.st_mode = (mode_t)DTTOIF(entry->d_type);
        if (fill(buffer, entry->d_name, &st, 0, 0) != 0) break;
    }
    return 0;
}

static int slow_releasedir(const char *path, struct fuse_file_info *fi) {
    (void)path;
    closedir((DIR *)(uintptr_t)fi->fh);
    return 0;
}

static int slow_open(const char *path, struct fuse_file_info *fi) {
    wait_round_trip();
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    char real[PATH_MAX];
    int problem = real_path(path, real);
    if (problem != 0) return problem;
    int fd = open(real, fi->flags);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int slow_read(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *fi) {
    (void)path;
    ssize_t got = pread((int)fi->fh, buffer, size, offset);
    return got >= 0 ? (int)got : -errno;
}

static int slow_release(const char *path, struct fuse_file_info *fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int slow_statfs(const char *path, struct statvfs *info) {
    wait_round_trip();
    char real[PATH_MAX];
    int problem = real_path(path, real);
    if (problem != 0) return problem;
    return statvfs(real, info) == 0 ? 0 : -errno;
}

static const struct fuse_operations kOperations = {
    .getattr = slow_getattr,
    .readlink = slow_readlink,
    .open = slow_open,
    .read = slow_read,
    .statfs = slow_statfs,
    .release = slow_release,
    .opendir = slow_opendir,
    .readdir = slow_readdir,
    .releasedir = slow_releasedir,
    .init = slow_init,
};

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s ROOT MOUNTPOINT DELAY_US [fuse options]\n", argv[0]);
        return 2;
    }
    static char absolute[PATH_MAX];
    if (realpath(argv[1], absolute) == NULL) {
        perror(argv[1]);
        return 2;
    }
    root = absolute;
    delay_us = strtol(argv[3], NULL, 10);
    /* fuse_main takes the program's name, the mount point and the options. */
    char *fuse_args[argc];
    int count = 0;
    fuse_args[count++] = argv[0];
    fuse_args[count++] = argv[2];
    for (int i = 4; i < argc; ++i) fuse_args[count++] = argv[i];
    return fuse_main(count, fuse_args, &kOperations, NULL);
}
