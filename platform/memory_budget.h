// The memory that the decodes of a run may hold at once, for the whole
// process: a decode reserves what its header says it will need before it
// allocates, and waits while others hold the room, so that many threads
// never all allocate at once. Requests are served in the order they came,
// and one that finds nothing held is granted whatever its size, so a
// request larger than the budget runs alone instead of waiting for ever.
//
// What a decode frees stays with its thread: the allocator keeps it for the
// thread's next decode rather than mapping and zeroing it afresh. The budget
// counts it as the thread's (kept) until the thread gives it back to the
// system, which it does before it waits for more, whenever another request
// is waiting, and when it stops decoding. A thread releases only what it
// reserved itself. Nothing here allocates; it counts, and asks the platform
// to give kept memory back.
#pragma once

#include <cstddef>
#include <cstdint>

// What the run may hold when nothing else says otherwise.
constexpr size_t kDefaultMemoryBudgetBytes = size_t{2} << 30;

// What a job holds beside the budget: its thread's stack, its read buffer,
// canvases, bitmaps and icon, libjpeg's tables, and the small blocks its
// allocator keeps. Runs of 60 and 128 jobs peak 2.8 to 5.4 MiB a job above
// the budget (bench/memory.sh); counted with room.
constexpr size_t kJobFixedBytes = size_t{8} << 20;
// What the process holds beside its jobs: code, libraries, the run's list of
// files.
constexpr size_t kProcessFixedBytes = size_t{64} << 20;
// A memory limit that says there is none.
constexpr uint64_t kNoMemoryLimit = UINT64_MAX;

// The budget of a run of jobs jobs under a memory limit of limitBytes: the
// limit less what the process and every job hold beside the budget, when
// that is below the default. Never less than nothing: a limit that leaves no
// room gives a budget of 0, under which each decode runs alone.
size_t BudgetUnderMemoryLimit(uint64_t limitBytes, int jobs);

// Sets the budget for the requests that follow.
void SetMemoryBudget(size_t bytes);

// Blocks until bytes fit beside what is held, or nothing else is held, and
// every earlier request has been served; then counts them as reserved. What
// the thread keeps is used first, without waiting.
void ReserveMemory(size_t bytes);
// Gives back bytes of an earlier reservation of this thread, after freeing
// them: they are kept by the thread, or given back to the system when a
// request is waiting.
void ReleaseMemory(size_t bytes);
// Gives what this thread keeps back to the system; for a thread that stops
// decoding but goes on (a thread that ends does it by itself).
void ReturnKeptMemory();

// Bytes reserved and not yet released, all threads.
size_t ReservedMemory();
// Bytes released and kept by their threads, all threads.
size_t KeptMemory();
// Requests waiting for room, all threads.
size_t WaitingRequests();
// The budget the requests are served under.
size_t MemoryBudget();
