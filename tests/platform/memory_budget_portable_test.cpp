// The budget and the threads of glibc: a thread's thread_local objects are
// gone when join returns, and with them what the thread kept.
#include "platform/memory_budget.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(MemoryBudget, ThreadThatEnds_GivesBackWhatItKept) {
    ReturnKeptMemory();
    std::thread decoder([] {
        ReserveMemory(60);
        ReleaseMemory(60);
        EXPECT_EQ(KeptMemory(), 60u);
    });
    decoder.join();
    EXPECT_EQ(KeptMemory(), 0u);
}

}  // namespace
