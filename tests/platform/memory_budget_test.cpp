#include "platform/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// A small budget for the test, the default again afterwards; the test's
// thread starts keeping nothing. The test's threads give back what they kept
// before they end: not every C++ library has a thread's thread_local objects
// gone by the time join returns.
struct SmallBudget {
    SmallBudget() {
        ReturnKeptMemory();
        SetMemoryBudget(100);
    }
    ~SmallBudget() { SetMemoryBudget(kDefaultMemoryBudgetBytes); }
};

// Until count requests wait for room, or ten seconds have passed: whether
// they do.
bool WaitUntilWaiting(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (WaitingRequests() != count && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return WaitingRequests() == count;
}

TEST(MemoryBudget, RequestLargerThanTheBudget_RunsAloneInsteadOfWaitingForEver) {
    SmallBudget budget;
    ReserveMemory(150);
    EXPECT_EQ(ReservedMemory(), 150u);
    ReleaseMemory(150);
    EXPECT_EQ(ReservedMemory(), 0u);
    ReturnKeptMemory();
}

TEST(MemoryBudget, RequestsWaitForRoomAndAreServedInTurn) {
    SmallBudget budget;
    ReserveMemory(60);
    std::atomic<int> served{0};
    int largeTurn = -1;  // read after the join
    // large comes first and must wait for the whole budget; small would fit
    // at once but queues behind it, and so cannot starve it.
    std::thread large([&] {
        ReserveMemory(150);
        largeTurn = served.fetch_add(1);
        EXPECT_EQ(ReservedMemory(), 150u) << "alone";
        ReleaseMemory(150);
        ReturnKeptMemory();
    });
    EXPECT_TRUE(WaitUntilWaiting(1)) << "large does not wait";
    std::thread small([&] {
        ReserveMemory(10);
        served.fetch_add(1);
        ReleaseMemory(10);
        ReturnKeptMemory();
    });
    EXPECT_TRUE(WaitUntilWaiting(2)) << "small does not queue behind large";
    EXPECT_EQ(served.load(), 0) << "nothing fits beside 60 before it goes";
    ReleaseMemory(60);
    large.join();
    small.join();
    EXPECT_EQ(largeTurn, 0) << "the large request went first";
    EXPECT_EQ(served.load(), 2);
    EXPECT_EQ(ReservedMemory(), 0u);
    EXPECT_EQ(KeptMemory(), 0u);
}

// What a thread frees stays in its allocator, so it stays counted: another
// thread cannot reserve the same room again until it is given back.
TEST(MemoryBudget, ReleasedBytes_StayCountedAsTheThreadsUntilGivenBack) {
    SmallBudget budget;
    ReserveMemory(60);
    ReleaseMemory(60);
    EXPECT_EQ(ReservedMemory(), 0u);
    EXPECT_EQ(KeptMemory(), 60u);
    std::promise<void> served;
    std::thread other([&] {
        ReserveMemory(60);
        served.set_value();
        ReleaseMemory(60);
        ReturnKeptMemory();
    });
    std::future<void> done = served.get_future();
    EXPECT_TRUE(WaitUntilWaiting(1)) << "60 kept beside 60 more is beyond 100";
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    ReturnKeptMemory();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    other.join();
    EXPECT_EQ(KeptMemory(), 0u);
}

// Reserving from what it keeps adds nothing to what is held, so a thread
// does so at once, even past a request that waits for room.
TEST(MemoryBudget, ThreadKeepingEnough_ReservesFromItWithoutWaiting) {
    SmallBudget budget;
    std::promise<void> keeps, reused;
    std::promise<void> mayReserve;
    std::thread keeper([&] {
        ReserveMemory(60);
        ReleaseMemory(60);
        keeps.set_value();
        mayReserve.get_future().wait();
        ReserveMemory(50);
        reused.set_value();
        ReleaseMemory(50);
        ReturnKeptMemory();
    });
    keeps.get_future().wait();
    ReserveMemory(40);  // 60 kept and 40 reserved: the budget is full
    std::thread waiter([] {
        ReserveMemory(70);
        ReleaseMemory(70);
        ReturnKeptMemory();
    });
    EXPECT_TRUE(WaitUntilWaiting(1)) << "70 fits beside 60 kept and 40";
    mayReserve.set_value();
    EXPECT_EQ(reused.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ReleaseMemory(40);  // the waiter goes on, and had the keeper waited, it does too
    keeper.join();
    waiter.join();
    ReturnKeptMemory();
    EXPECT_EQ(ReservedMemory(), 0u);
    EXPECT_EQ(KeptMemory(), 0u);
}

TEST(MemoryBudget, ReleaseWhileAnotherWaits_GivesTheKeptBytesBack) {
    SmallBudget budget;
    ReserveMemory(60);
    std::promise<void> served;
    std::promise<void> mayEnd;
    std::thread waiter([&] {
        ReserveMemory(60);
        served.set_value();
        mayEnd.get_future().wait();
        ReleaseMemory(60);
        ReturnKeptMemory();
    });
    EXPECT_TRUE(WaitUntilWaiting(1)) << "60 fits beside 60";
    ReleaseMemory(60);
    EXPECT_EQ(served.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(KeptMemory(), 0u) << "given back for the waiter, not kept";
    EXPECT_EQ(ReservedMemory(), 60u);
    ReturnKeptMemory();  // had it been kept, the waiter goes on now
    mayEnd.set_value();
    waiter.join();
}

TEST(BudgetUnderMemoryLimit, TheLimitLessTheFixedPartsWhenBelowTheDefault) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    const uint64_t besideOneJob = kProcessFixedBytes + kJobFixedBytes;
    const struct {
        const char* label;
        uint64_t limit;
        int jobs;
        size_t budget;
    } kCases[] = {
        {"no limit", kNoMemoryLimit, 15, kDefaultMemoryBudgetBytes},
        {"a limit far above the default", uint64_t{64} << 30, 128, kDefaultMemoryBudgetBytes},
        {"just enough for the default", kDefaultMemoryBudgetBytes + besideOneJob, 1, kDefaultMemoryBudgetBytes},
        {"1 MiB short of it", kDefaultMemoryBudgetBytes + besideOneJob - kMiB, 1, kDefaultMemoryBudgetBytes - kMiB},
        {"700 MiB, 30 jobs", 700 * kMiB, 30, (700 - 64) * kMiB - 30 * kJobFixedBytes},
        {"700 MiB, 1 job", 700 * kMiB, 1, (700 - 64) * kMiB - kJobFixedBytes},
        {"nothing beside the fixed parts", besideOneJob, 1, 0},
        {"less than the fixed parts", 100 * kMiB, 128, 0},
        {"a limit of nothing", 0, 4, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BudgetUnderMemoryLimit(c.limit, c.jobs), c.budget);
    }
}

}  // namespace
