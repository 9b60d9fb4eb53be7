// The system's side of the memory budget on Windows: the limit is the job
// object's, where the process runs in one that limits memory, else the
// machine's memory. Nothing is kept to be given back: the Windows heap
// returns a block beyond its threshold (1 MiB in a 64-bit process) to the
// system as soon as it is freed.
#include "platform/memory.h"

#include <windows.h>

#include "platform/win32/memory_limit.h"

void KeepFreedBlocksForReuse() {}

void ReturnFreedMemory(size_t) {}

uint64_t TaskMemoryLimit() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    const uint64_t machine = GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
    BOOL inJob = FALSE;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job = {};
    // Null: the job of the calling process.
    const bool limited =
        IsProcessInJob(GetCurrentProcess(), nullptr, &inJob) && inJob &&
        QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr);
    return LowestMemoryLimit(limited ? &job : nullptr, machine);
}
