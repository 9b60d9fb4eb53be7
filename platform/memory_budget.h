// The memory that the decodes of a run may hold at once, for the whole
// process: a decode reserves what its header says it will need before it
// allocates, and waits while others hold the room, so that many threads
// never all allocate at once. Requests are served in the order they came,
// and one that finds nothing reserved is granted whatever its size, so a
// request larger than the budget runs alone instead of waiting for ever.
// Nothing here allocates; it only counts.
#pragma once

#include <cstddef>

// What the run may hold when nothing else says otherwise.
constexpr size_t kDefaultMemoryBudgetBytes = size_t{2} << 30;

// Sets the budget for the requests that follow (tests make it small).
void SetMemoryBudget(size_t bytes);

// Blocks until bytes fit beside what is reserved, or nothing is reserved,
// and every earlier request has been served; then counts them as reserved.
void ReserveMemory(size_t bytes);
// Gives back bytes of an earlier reservation; waiting requests go on.
void ReleaseMemory(size_t bytes);

// Bytes reserved and not yet released.
size_t ReservedMemory();
