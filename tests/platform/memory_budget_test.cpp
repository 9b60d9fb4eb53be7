#include "platform/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A small budget for the test, the default again afterwards.
struct SmallBudget {
    SmallBudget() { SetMemoryBudget(100); }
    ~SmallBudget() { SetMemoryBudget(kDefaultMemoryBudgetBytes); }
};

TEST(MemoryBudget, RequestLargerThanTheBudget_RunsAloneInsteadOfWaitingForEver) {
    SmallBudget budget;
    ReserveMemory(150);
    EXPECT_EQ(ReservedMemory(), 150u);
    ReleaseMemory(150);
    EXPECT_EQ(ReservedMemory(), 0u);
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
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // large is queued by now
    std::thread small([&] {
        ReserveMemory(10);
        served.fetch_add(1);
        ReleaseMemory(10);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(served.load(), 0) << "nothing fits beside 60 before it goes";
    ReleaseMemory(60);
    large.join();
    small.join();
    EXPECT_EQ(largeTurn, 0) << "the large request went first";
    EXPECT_EQ(served.load(), 2);
    EXPECT_EQ(ReservedMemory(), 0u);
}

}  // namespace
