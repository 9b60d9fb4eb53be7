#include "platform/threads.h"

#include <windows.h>

#include <gtest/gtest.h>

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

}  // namespace
