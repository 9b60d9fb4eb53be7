// How Windows limits a process's memory, there being no cgroup: a job
// object may cap each of its processes and the whole job, and otherwise the
// machine's memory is the limit. Limits in, the limit out; nothing here asks
// the system.
#pragma once

#include <windows.h>

#include <cstdint>

// The lowest of the limits that the job's flags set (none without a job,
// nullptr) and the machine's memory; kNoMemoryLimit (memory_budget.h) when
// neither says anything (machineBytes 0 and no limit set).
uint64_t LowestMemoryLimit(const JOBOBJECT_EXTENDED_LIMIT_INFORMATION* job, uint64_t machineBytes);
