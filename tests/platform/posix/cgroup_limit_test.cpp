/*
 * Checks the two text steps in finding a process's cgroup memory limit, with strings in place of
 * real files. MemoryLimitFiles turns the text of /proc/self/cgroup into the limit files to look
 * at, and ParseMemoryLimit turns the text of one such file into bytes. The tests share no state,
 * so each table row stands alone.
 */
#include "platform/posix/cgroup_limit.h"

#include <gtest/gtest.h>

#include "platform/memory_budget.h"

namespace {

TEST(MemoryLimitFiles, EveryLevelOfTheMemoryHierarchiesUpToTheRoot) {
    const struct {
        const char* label;
        const char* procSelfCgroup;
        // Compared as a vector, so order counts: from the process's own group up to the mount's
        // root, and line by line where v1 and v2 both appear. The v1 path /kubepods/pod1/c2 gives
        // four files, the root's last.
        std::vector<std::string> files;
    } kCases[] = {
        {"v2, a Slurm step",
         "0::/system.slice/slurmstepd.scope/job_7/step_0\n",
         {"/sys/fs/cgroup/system.slice/slurmstepd.scope/job_7/step_0/memory.max",
          "/sys/fs/cgroup/system.slice/slurmstepd.scope/job_7/memory.max",
          "/sys/fs/cgroup/system.slice/slurmstepd.scope/memory.max", "/sys/fs/cgroup/system.slice/memory.max",
          "/sys/fs/cgroup/memory.max"}},
        {"v2 in a container's own namespace", "0::/\n", {"/sys/fs/cgroup/memory.max"}},
        {"v1, memory beside other controllers, cpu ignored",
         "12:cpu,cpuacct:/kubepods/pod1\n4:memory:/kubepods/pod1/c2\n1:name=systemd:/x\n",
         {"/sys/fs/cgroup/memory/kubepods/pod1/c2/memory.limit_in_bytes",
          "/sys/fs/cgroup/memory/kubepods/pod1/memory.limit_in_bytes",
          "/sys/fs/cgroup/memory/kubepods/memory.limit_in_bytes", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}},
        {"v1 memory joined with another controller, and the v2 line of a hybrid",
         "3:blkio,memory:/a\n0::/\n",
         {"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", "/sys/fs/cgroup/memory/memory.limit_in_bytes",
          "/sys/fs/cgroup/memory.max"}},
        {"a colon inside the path, no line end",
         "0::/a:b",
         {"/sys/fs/cgroup/a:b/memory.max", "/sys/fs/cgroup/memory.max"}},
        {"memorysomething is not memory", "5:memorysomething:/a\n", {}},
        {"lines that are not a cgroup's", "garbage\n0:memory\n4:memory:relative\n\n", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(MemoryLimitFiles(c.procSelfCgroup), c.files);
    }
}

TEST(ParseMemoryLimit, BytesOrNoLimit) {
    const struct {
        const char* text;
        // Text that is not wholly a number, bar a line end, means no limit: "12 MB" must not pass
        // as 12. A number past 64 bits must not wrap to a small limit, while 2^63 - 4096 still
        // fits and comes back as it is.
        uint64_t bytes;
    } kCases[] = {
        {"734003200\n", 734003200},
        {"1073741824", uint64_t{1} << 30},
        {"max\n", kNoMemoryLimit},
        {"9223372036854771712\n", 9223372036854771712u},  // v1's "no limit", above any default
        {"99999999999999999999999\n", kNoMemoryLimit},
        {"", kNoMemoryLimit},  // the file is not there
        {"12 MB\n", kNoMemoryLimit},
        {"-1\n", kNoMemoryLimit},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseMemoryLimit(c.text), c.bytes);
    }
}

}  // namespace
