#include "platform/threads.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct ThreadRecord {
    HANDLE done = nullptr;
    DWORD threadId = 0;
};

void RecordThread(void* argument) {
    auto* record = static_cast<ThreadRecord*>(argument);
    record->threadId = GetCurrentThreadId();
    SetEvent(record->done);
}

TEST(Win32Threads, RoutineRunsOnAThreadOfItsOwnWithItsArgument) {
    ThreadRecord record;
    record.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(StartDetachedThread(RecordThread, &record));
    // A generous bound, only so that a thread that never runs fails the test.
    ASSERT_EQ(WaitForSingleObject(record.done, 30000), WAIT_OBJECT_0);
    EXPECT_NE(record.threadId, 0u);
    EXPECT_NE(record.threadId, GetCurrentThreadId());
    CloseHandle(record.done);
}

// The process's affinity mask, not the machine's processors.
TEST(Win32Threads, UsableProcessorsFollowTheAffinityMask) {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    const DWORD_PTR lowest = process & (~process + 1);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
    const int narrowed = CountUsableProcessors();
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
    EXPECT_EQ(narrowed, 1);
}

// Each thread's objects of the portable imaging (kept buffers, a decoder)
// are thread_local, several of them with memory of their own.
std::atomic<int> destroyedObjects{0};
struct KeptBuffer {
    std::vector<char> bytes;
    ~KeptBuffer() {
        if (bytes.size() == 4096) destroyedObjects.fetch_add(1);
    }
};
thread_local KeptBuffer firstBuffer;
thread_local KeptBuffer secondBuffer;

void UseBothBuffers() {
    firstBuffer.bytes.resize(4096);
    secondBuffer.bytes.resize(4096);
}

// Destroyed as each thread ends, while their storage is still there: in
// the other order the process dies as the first thread ends.
TEST(Win32Threads, ThreadLocalObjectsAreDestroyedBeforeTheirStorageGoes) {
    destroyedObjects.store(0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(UseBothBuffers);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(destroyedObjects.load(), 8);
}

}  // namespace
