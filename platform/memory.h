// What the memory budget needs from the system: keeping and giving back the
// free memory a thread's allocator holds, and the memory limit the task was
// given. Nothing here counts; the budget (memory_budget.h) does, for the
// portable decoder (GDI+ allocates out of the program's sight).
#pragma once

#include <cstddef>
#include <cstdint>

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
