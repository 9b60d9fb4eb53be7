// Where Linux keeps the memory limits over a process, and how one reads: the
// cgroup of each hierarchy is named in /proc/self/cgroup, and every level of
// it up to the root may hold a limit (cgroup v2's memory.max, v1's
// memory.limit_in_bytes, with the usual mounts under /sys/fs/cgroup). Texts
// in, paths and numbers out; nothing here reads a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The limit files over the process whose /proc/self/cgroup reads
// procSelfCgroup: its own cgroup's first, then each parent's, for the v2
// hierarchy and for a v1 hierarchy that holds the memory controller.
std::vector<std::string> MemoryLimitFiles(const std::string& procSelfCgroup);

// The bytes a limit file's text allows; kNoMemoryLimit for "max" (no limit)
// and for a text that is not a count of bytes (a file that is not there).
uint64_t ParseMemoryLimit(const std::string& text);
