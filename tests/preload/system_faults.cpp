// Faults of the system for tilemint-cli children, preloaded (LD_PRELOAD) by
// the portable tests: what a test cannot make happen on the machine it runs
// on. Each is off unless its variable is set in the child's environment.
//   TILEMINT_FAULT_STALL_TRANSFORM=PATH  building a colour transform never
//       returns, as a long library call would not; PATH is made as it begins.
//   TILEMINT_FAULT_WRITE_UNDER=FOLDER and TILEMINT_FAULT_WRITE_ERRNO=N
//       flushing a file below FOLDER fails with errno N (ENOSPC: a full disk).
//   TILEMINT_FAULT_LIST_CUT=FOLDER  reading the listing of FOLDER fails
//       (EIO) where it would hand over a name ending in ".jpg", as a listing
//       cut short by a failing disk or a dropped network share.
//   TILEMINT_FAULT_NOTE_OPENS=FILE  each name that openat opens, or tries
//       to, is added to FILE, one a line: what the run opened at all.
//   TILEMINT_FAULT_HOLD_OPEN=END, TILEMINT_FAULT_HOLD_MARK=PATH and
//       TILEMINT_FAULT_HOLD_UNTIL=PATH  opening a file whose name ends in
//       END makes the mark and waits until the other PATH exists, as a slow
//       disk would hold it: a step of the run the test can look at unhurried.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <lcms2.h>
#include <stdio_ext.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The file a descriptor is open on, by its link.
std::string PathOfDescriptor(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
}

std::string PathOfStream(FILE* stream) { return stream != nullptr ? PathOfDescriptor(fileno(stream)) : ""; }

bool ListingIsCut(DIR* folder, const dirent* found) {
    const char* cut = std::getenv("TILEMINT_FAULT_LIST_CUT");
    if (cut == nullptr || *cut == '\0' || found == nullptr) return false;
    const size_t length = std::strlen(found->d_name);
    return length >= 4 && std::strcmp(found->d_name + length - 4, ".jpg") == 0 &&
           PathOfDescriptor(dirfd(folder)) == cut;
}

using OpenAt = int (*)(int, const char*, int, ...);

void NoteOpen(OpenAt next, const char* name) {
    const char* notes = std::getenv("TILEMINT_FAULT_NOTE_OPENS");
    if (notes == nullptr || *notes == '\0') return;
    const int saved = errno;
    const int fd = next(AT_FDCWD, notes, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // One write: lines of threads that open at once stay whole.
        const std::string line = std::string(name) + "\n";
        [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
        close(fd);
    }
    errno = saved;
}

bool FlushFails(FILE* stream) {
    const char* folder = std::getenv("TILEMINT_FAULT_WRITE_UNDER");
    if (folder == nullptr || *folder == '\0') return false;
    const std::string path = PathOfStream(stream);
    const size_t length = std::strlen(folder);
    return path.compare(0, length, folder) == 0 && path.size() > length && path[length] == '/';
}

bool Exists(const char* path) { return access(path, F_OK) == 0; }

bool EndsIn(const char* path, const char* end) {
    const size_t length = std::strlen(path);
    const size_t endLength = std::strlen(end);
    return length >= endLength && std::strcmp(path + length - endLength, end) == 0;
}

void HoldIfAsked(const char* path) {
    const char* end = std::getenv("TILEMINT_FAULT_HOLD_OPEN");
    const char* mark = std::getenv("TILEMINT_FAULT_HOLD_MARK");
    const char* until = std::getenv("TILEMINT_FAULT_HOLD_UNTIL");
    if (end == nullptr || mark == nullptr || until == nullptr || path == nullptr || !EndsIn(path, end)) return;
    close(creat(mark, 0644));
    const timespec step = {0, 10 * 1000 * 1000};
    while (!Exists(until)) nanosleep(&step, nullptr);
}

// The open of function once the hold is over.
int OpenAfterHold(const char* function, const char* path, int flags, mode_t mode) {
    HoldIfAsked(path);
    using Open = int (*)(const char*, int, ...);
    return Next<Open>(function)(path, flags, mode);
}

}  // namespace

extern "C" {

// open and its 64-bit name, whichever the build calls.
int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return OpenAfterHold("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return OpenAfterHold("open64", path, flags, mode);
}

// Both the call with a context and the one without, whichever the build uses.
void StallIfAsked() {
    const char* mark = std::getenv("TILEMINT_FAULT_STALL_TRANSFORM");
    if (mark == nullptr || *mark == '\0') return;
    close(open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    for (;;) pause();
}

cmsHTRANSFORM cmsCreateTransformTHR(cmsContext context, cmsHPROFILE input, cmsUInt32Number inputFormat,
                                    cmsHPROFILE output, cmsUInt32Number outputFormat, cmsUInt32Number intent,
                                    cmsUInt32Number flags) {
    StallIfAsked();
    using Create = cmsHTRANSFORM (*)(cmsContext, cmsHPROFILE, cmsUInt32Number, cmsHPROFILE, cmsUInt32Number,
                                     cmsUInt32Number, cmsUInt32Number);
    static const Create next = Next<Create>("cmsCreateTransformTHR");
    return next(context, input, inputFormat, output, outputFormat, intent, flags);
}

cmsHTRANSFORM cmsCreateTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                                 cmsUInt32Number outputFormat, cmsUInt32Number intent, cmsUInt32Number flags) {
    StallIfAsked();
    using Create = cmsHTRANSFORM (*)(cmsHPROFILE, cmsUInt32Number, cmsHPROFILE, cmsUInt32Number, cmsUInt32Number,
                                     cmsUInt32Number);
    static const Create next = Next<Create>("cmsCreateTransform");
    return next(input, inputFormat, output, outputFormat, intent, flags);
}

int fflush(FILE* stream) {
    using Flush = int (*)(FILE*);
    static const Flush next = Next<Flush>("fflush");
    if (!FlushFails(stream)) return next(stream);
    // What was buffered goes nowhere, as on a disk that is full.
    __fpurge(stream);
    const char* number = std::getenv("TILEMINT_FAULT_WRITE_ERRNO");
    errno = number != nullptr ? std::atoi(number) : ENOSPC;
    return EOF;
}

int openat(int folderFd, const char* name, int flags, ...) {
    static const OpenAt next = Next<OpenAt>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    NoteOpen(next, name);
    return next(folderFd, name, flags, mode);
}

dirent* readdir(DIR* folder) {
    using Read = dirent* (*)(DIR*);
    static const Read next = Next<Read>("readdir");
    dirent* found = next(folder);
    if (!ListingIsCut(folder, found)) return found;
    errno = EIO;
    return nullptr;
}

}  // extern "C"
