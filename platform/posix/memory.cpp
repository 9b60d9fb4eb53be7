// The system's side of the memory budget on Linux with glibc: giving back
// what a thread's heap keeps, and the memory limits of the process's cgroups.
#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/memory_budget.h"
#include "platform/posix/cgroup_limit.h"

// Under a sanitizer the allocator is the sanitizer's own: glibc's arenas,
// which malloc_trim walks, are not the ones in use and may be half made.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TILEMINT_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TILEMINT_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

// glibc keeps what a thread frees at the top of that thread's heap and
// never trims it there (malloc_trim gives back only free blocks below a
// heap's top, and StartImaging sets the trim threshold above the size of a
// thread's heap), so the freed room is taken back as blocks of our own,
// their pages dropped, and the blocks freed again: the next decode maps and
// zeroes them afresh. Blocks of 1 MiB come from the heap under any mmap
// threshold that keeps blocks of that size there, and from the system,
// untouched, under one that does not. What lies free between blocks still
// in use, too small for one of ours, malloc_trim gives back, in every
// thread's heap: left there, 4 jobs under a 256M budget peaked 60 MiB past
// the bound (bench/memory.sh).
constexpr size_t kReturnedBlockBytes = size_t{1} << 20;

void DropPages(void* block, size_t bytes) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) / page * page;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

// The first 64 KiB of a file: a limit or the list of a process's cgroups.
std::string ReadSmallFile(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return text;
    char buffer[4096];
    size_t got = 0;
    while (text.size() < (size_t{64} << 10) && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

}  // namespace

// Large blocks (libjpeg's coefficients, a decoded picture) stay in the heap
// when freed, for the next file to reuse, instead of going back to the
// system, which maps and zeroes them afresh for every file (four thousand
// page faults a photo). Blocks beyond 64 MiB (the coefficients of a
// progressive photo of 30 megapixels and more) still do. The memory budget
// counts what a thread keeps as that thread's, and has it given back
// (ReturnFreedMemory) when another decode waits for the room.
void KeepFreedBlocksForReuse() {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

void ReturnFreedMemory(size_t bytes) {
    std::vector<void*> blocks;
    blocks.reserve(bytes / kReturnedBlockBytes + 1);
    for (size_t taken = 0; taken < bytes; taken += kReturnedBlockBytes) {
        void* block = std::malloc(kReturnedBlockBytes);
        if (block == nullptr) break;
        DropPages(block, kReturnedBlockBytes);
        blocks.push_back(block);
    }
    for (void* block : blocks) std::free(block);
#ifndef TILEMINT_SANITIZER_ALLOCATOR
    malloc_trim(0);
#endif
}

uint64_t TaskMemoryLimit() {
    uint64_t lowest = kNoMemoryLimit;
    for (const std::string& path : MemoryLimitFiles(ReadSmallFile("/proc/self/cgroup")))
        lowest = std::min(lowest, ParseMemoryLimit(ReadSmallFile(path)));
    return lowest;
}
