/*
 * Checks how the memory limit is chosen from a job's limits and the machine's memory, first with
 * made-up figures and then against the running process. The table hands LowestMemoryLimit a filled
 * job structure or null, and the last test compares TaskMemoryLimit with what Windows reports.
 */
#include "platform/win32/memory_limit.h"

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "platform/memory_budget.h"

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// A job's figure counts only when its flag is set: with kJob alone, a process limit of 1 GiB is
// ignored and the job's 2 GiB wins. A machine figure of 0 means unknown and must not be taken as
// the lowest.
TEST(LowestMemoryLimit, TheJobsLimitsWhereItsFlagsSetThemElseTheMachines) {
    constexpr DWORD kProcess = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    constexpr DWORD kJob = JOB_OBJECT_LIMIT_JOB_MEMORY;
    const struct {
        const char* label;
        bool inJob;
        DWORD flags;
        uint64_t processLimit;
        uint64_t jobLimit;
        uint64_t machine;
        uint64_t expected;
    } kCases[] = {
        {"no job", false, 0, 0, 0, 16 * kGiB, 16 * kGiB},
        {"a job without memory limits", true, JOB_OBJECT_LIMIT_ACTIVE_PROCESS, 1 * kGiB, 1 * kGiB, 16 * kGiB,
         16 * kGiB},
        {"the process's limit", true, kProcess, 3 * kGiB, 1 * kGiB, 16 * kGiB, 3 * kGiB},
        {"the job's limit", true, kJob, 1 * kGiB, 2 * kGiB, 16 * kGiB, 2 * kGiB},
        {"the lower of both", true, kProcess | kJob, 3 * kGiB, 2 * kGiB, 16 * kGiB, 2 * kGiB},
        {"a limit above the machine's memory", true, kProcess, 64 * kGiB, 0, 16 * kGiB, 16 * kGiB},
        {"the machine's memory unknown", false, 0, 0, 0, 0, kNoMemoryLimit},
        {"the machine's memory unknown, in a job", true, kJob, 0, 5 * kGiB, 0, 5 * kGiB},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION job = {};
        job.BasicLimitInformation.LimitFlags = c.flags;
        job.ProcessMemoryLimit = static_cast<SIZE_T>(c.processLimit);
        job.JobMemoryLimit = static_cast<SIZE_T>(c.jobLimit);
        EXPECT_EQ(LowestMemoryLimit(c.inJob ? &job : nullptr, c.machine), c.expected);
    }
}

// The test's process runs in no job that limits memory (Wine keeps no job
// limits at all): its limit is the machine's memory.
TEST(LowestMemoryLimit, TaskMemoryLimit_OutsideAJobIsTheMachinesMemory) {
    MEMORYSTATUSEX status = {};
    // GlobalMemoryStatusEx fails unless dwLength is set before the call.
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(TaskMemoryLimit(), status.ullTotalPhys);
}

}  // namespace
