// The system's side of the memory budget on Windows: the limit is the job
// object's, where the process runs in one that limits memory, else the
// machine's memory, there being no cgroup. Nothing is kept to be given back:
// the Windows heap returns a block beyond its threshold (1 MiB in a 64-bit
// process) to the system as soon as it is freed.
#include "platform/memory.h"

#include <windows.h>

#include <algorithm>

#include "platform/memory_budget.h"

namespace {

// The lowest of the process's and the job's memory limits where the job
// sets them; kNoMemoryLimit outside a job or in one without them.
uint64_t JobMemoryLimit() {
    BOOL inJob = FALSE;
    if (!IsProcessInJob(GetCurrentProcess(), nullptr, &inJob) || !inJob) return kNoMemoryLimit;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr))
        return kNoMemoryLimit;
    uint64_t lowest = kNoMemoryLimit;
    const DWORD flags = limits.BasicLimitInformation.LimitFlags;
    if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) lowest = std::min<uint64_t>(lowest, limits.ProcessMemoryLimit);
    if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) lowest = std::min<uint64_t>(lowest, limits.JobMemoryLimit);
    return lowest;
}

uint64_t MachineMemory() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) && status.ullTotalPhys != 0 ? status.ullTotalPhys : kNoMemoryLimit;
}

}  // namespace

void KeepFreedBlocksForReuse() {}

void ReturnFreedMemory(size_t) {}

uint64_t TaskMemoryLimit() { return std::min(JobMemoryLimit(), MachineMemory()); }
