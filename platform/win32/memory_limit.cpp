/*
 * Folds the job's flagged limits into the machine's memory by successive minimums.
 */
#include "platform/win32/memory_limit.h"

#include <algorithm>

#include "platform/memory_budget.h"

uint64_t LowestMemoryLimit(const JOBOBJECT_EXTENDED_LIMIT_INFORMATION* job, uint64_t machineBytes) {
    uint64_t lowest = machineBytes != 0 ? machineBytes : kNoMemoryLimit;
    if (job == nullptr) return lowest;
    const DWORD flags = job->BasicLimitInformation.LimitFlags;
    // The flag is tested first because an unset limit's field may be 0, which would win the
    // minimum.
    if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) lowest = std::min<uint64_t>(lowest, job->ProcessMemoryLimit);
    if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) lowest = std::min<uint64_t>(lowest, job->JobMemoryLimit);
    return lowest;
}
