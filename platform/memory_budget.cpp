#include "platform/memory_budget.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace {

// Every field behind lock; the decoding threads of a run share them.
struct Budget {
    std::mutex lock;
    std::condition_variable changed;
    size_t limit = kDefaultMemoryBudgetBytes;
    size_t reserved = 0;
    uint64_t nextTicket = 0;  // handed to each request as it comes
    uint64_t serving = 0;     // the ticket whose turn it is
};

Budget& TheBudget() {
    static Budget budget;
    return budget;
}

bool Fits(const Budget& budget, size_t bytes) {
    return budget.reserved == 0 || (budget.reserved <= budget.limit && bytes <= budget.limit - budget.reserved);
}

}  // namespace

void SetMemoryBudget(size_t bytes) {
    Budget& budget = TheBudget();
    {
        const std::lock_guard<std::mutex> guard(budget.lock);
        budget.limit = bytes;
    }
    budget.changed.notify_all();
}

void ReserveMemory(size_t bytes) {
    Budget& budget = TheBudget();
    std::unique_lock<std::mutex> guard(budget.lock);
    // In turn: a large request is not passed over for ever by small ones.
    const uint64_t ticket = budget.nextTicket++;
    budget.changed.wait(guard, [&] { return budget.serving == ticket && Fits(budget, bytes); });
    budget.reserved += bytes;
    ++budget.serving;
    guard.unlock();
    budget.changed.notify_all();  // the next in turn may fit too
}

void ReleaseMemory(size_t bytes) {
    Budget& budget = TheBudget();
    {
        const std::lock_guard<std::mutex> guard(budget.lock);
        budget.reserved -= bytes < budget.reserved ? bytes : budget.reserved;
    }
    budget.changed.notify_all();
}

size_t ReservedMemory() {
    Budget& budget = TheBudget();
    const std::lock_guard<std::mutex> guard(budget.lock);
    return budget.reserved;
}
