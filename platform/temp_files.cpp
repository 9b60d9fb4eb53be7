#include "platform/temp_files.h"

#include <atomic>
#include <cstring>

#include "platform/files.h"
#include "platform/paths.h"

namespace {

enum SlotState : int { kFree, kFilling, kNoted };

struct TempSlot {
    std::atomic<int> state{kFree};
    char path[2 * kMaxPath] = {};  // written while kFilling, read once kNoted
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

TempSlot slots[kMaxTempFilesUnderWay];

}  // namespace

int NoteTempFile(const char* path) {
    const size_t length = strlen(path);
    if (length >= sizeof slots[0].path) return -1;
    for (size_t i = 0; i < kMaxTempFilesUnderWay; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        memcpy(slots[i].path, path, length + 1);
        slots[i].state.store(kNoted, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void ForgetTempFile(int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= kMaxTempFilesUnderWay) return;
    slots[slot].state.store(kFree, std::memory_order_release);
}

void RemoveTempFilesUnderWay() {
    for (TempSlot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == kNoted) RemoveFile(slot.path);
    }
}
