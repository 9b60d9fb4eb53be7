#include "platform/memory_budget.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/memory.h"

namespace {

// A request that waits for room, on its thread's stack while it waits.
struct Waiter {
    std::condition_variable turn;
};

// Every field behind lock; the decoding threads of a run share them.
struct Budget {
    std::mutex lock;
    size_t limit = kDefaultMemoryBudgetBytes;
    size_t reserved = 0;
    size_t kept = 0;            // the sum of every thread's ThreadShare::kept
    std::deque<Waiter*> queue;  // in the order they came; only the first may be served
};

Budget& TheBudget() {
    static Budget budget;
    return budget;
}

// What one thread keeps, written by that thread under the budget's lock. A
// thread that ends gives it back.
struct ThreadShare {
    size_t kept = 0;
    ~ThreadShare() { ReturnKeptMemory(); }
};
thread_local ThreadShare share;

size_t HeldBytes(const Budget& budget) { return budget.reserved + budget.kept; }

bool SomeoneWaits(const Budget& budget) { return !budget.queue.empty(); }

// Under the lock: the first waiter looks again whether it fits. Only it can
// be served, so the others sleep on.
void WakeFirst(const Budget& budget) {
    if (!budget.queue.empty()) budget.queue.front()->turn.notify_one();
}

// Whether more bytes fit beside what is held, or the thread's own kept
// bytes are all that is held.
bool Fits(const Budget& budget, size_t more, size_t ownKept) {
    const size_t held = HeldBytes(budget);
    return held == ownKept || (held <= budget.limit && more <= budget.limit - held);
}

// Gives what this thread keeps back to the system. The bytes stay counted
// until they are gone, so that nobody allocates into them meanwhile.
void GiveBackKept(Budget* budget, std::unique_lock<std::mutex>* guard) {
    const size_t returning = share.kept;
    if (returning == 0) return;
    share.kept = 0;
    guard->unlock();
    ReturnFreedMemory(returning);
    guard->lock();
    budget->kept -= returning;
    WakeFirst(*budget);
}

}  // namespace

size_t BudgetUnderMemoryLimit(uint64_t limitBytes, int jobs) {
    const uint64_t besideBudget =
        kProcessFixedBytes + uint64_t{kJobFixedBytes} * static_cast<uint64_t>(jobs > 0 ? jobs : 1);
    if (limitBytes <= besideBudget) return 0;
    const uint64_t room = limitBytes - besideBudget;
    return room < kDefaultMemoryBudgetBytes ? static_cast<size_t>(room) : kDefaultMemoryBudgetBytes;
}

void SetMemoryBudget(size_t bytes) {
    Budget& budget = TheBudget();
    const std::lock_guard<std::mutex> guard(budget.lock);
    budget.limit = bytes;
    WakeFirst(budget);
}

void ReserveMemory(size_t bytes) {
    Budget& budget = TheBudget();
    std::unique_lock<std::mutex> guard(budget.lock);
    // What the thread keeps serves first: the total held does not change.
    if (bytes <= share.kept) {
        share.kept -= bytes;
        budget.kept -= bytes;
        budget.reserved += bytes;
        return;
    }
    const size_t more = bytes - share.kept;
    if (!SomeoneWaits(budget) && Fits(budget, more, share.kept)) {
        budget.kept -= share.kept;
        share.kept = 0;
        budget.reserved += bytes;
        return;
    }
    // It waits holding nothing, so that the requests before it can be served.
    GiveBackKept(&budget, &guard);
    // In turn: a large request is not passed over for ever by small ones.
    Waiter waiter;
    budget.queue.push_back(&waiter);
    waiter.turn.wait(guard, [&] { return budget.queue.front() == &waiter && Fits(budget, bytes, 0); });
    budget.queue.pop_front();
    budget.reserved += bytes;
    WakeFirst(budget);  // the next in turn may fit too
}

void ReleaseMemory(size_t bytes) {
    Budget& budget = TheBudget();
    std::unique_lock<std::mutex> guard(budget.lock);
    const size_t released = bytes < budget.reserved ? bytes : budget.reserved;
    budget.reserved -= released;
    budget.kept += released;
    share.kept += released;
    if (SomeoneWaits(budget)) GiveBackKept(&budget, &guard);
}

void ReturnKeptMemory() {
    Budget& budget = TheBudget();
    std::unique_lock<std::mutex> guard(budget.lock);
    GiveBackKept(&budget, &guard);
}

size_t ReservedMemory() {
    Budget& budget = TheBudget();
    const std::lock_guard<std::mutex> guard(budget.lock);
    return budget.reserved;
}

size_t KeptMemory() {
    Budget& budget = TheBudget();
    const std::lock_guard<std::mutex> guard(budget.lock);
    return budget.kept;
}

size_t WaitingRequests() {
    Budget& budget = TheBudget();
    const std::lock_guard<std::mutex> guard(budget.lock);
    return budget.queue.size();
}

size_t MemoryBudget() {
    Budget& budget = TheBudget();
    const std::lock_guard<std::mutex> guard(budget.lock);
    return budget.limit;
}
