// The Windows build decodes with GDI+, whose memory the budget cannot see:
// nothing is budgeted, so nothing is kept for the budget or limited by it.
#include "platform/memory.h"

#include "platform/memory_budget.h"

bool DecodesAreBudgeted() { return false; }

void ReturnFreedMemory(size_t) {}

uint64_t TaskMemoryLimit() { return kNoMemoryLimit; }
