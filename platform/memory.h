// What the memory budget needs from the system: whether this build's decodes
// are budgeted at all, giving back the free memory a thread's allocator
// keeps, and the memory limit the task was given. Nothing here counts; the
// budget (memory_budget.h) does.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether this build's decodes reserve from the memory budget: the portable
// decoder's do; GDI+ allocates out of the program's sight.
bool DecodesAreBudgeted();

// Gives back to the system up to bytes of the free memory that the calling
// thread's allocator keeps for its next allocations.
void ReturnFreedMemory(size_t bytes);

// The lowest memory limit set over this process (a cgroup's, on Linux), in
// bytes; kNoMemoryLimit (memory_budget.h) when there is none.
uint64_t TaskMemoryLimit();
