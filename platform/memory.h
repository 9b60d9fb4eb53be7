// What the memory budget needs from the system and from the imaging: whether
// the program's decodes are budgeted at all, keeping and giving back the free
// memory a thread's allocator holds, and the memory limit the task was given.
// Nothing here counts; the budget (memory_budget.h) does.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether the program's decodes reserve from the memory budget: the portable
// decoder's do; GDI+ allocates out of the program's sight. Defined by the
// imaging backend the program links.
bool DecodesAreBudgeted();

// Has the allocator keep the large blocks that a decode frees for the
// thread's next decode, where it would otherwise map and zero them afresh
// for every file. The imaging calls it when it starts.
void KeepFreedBlocksForReuse();

// Gives back to the system up to bytes of the free memory that the calling
// thread's allocator keeps for its next allocations.
void ReturnFreedMemory(size_t bytes);

// The lowest memory limit set over this process (a cgroup's, on Linux), in
// bytes; kNoMemoryLimit (memory_budget.h) when there is none.
uint64_t TaskMemoryLimit();
