#include "platform/temp_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "platform/threads.h"

namespace {

enum SlotState : int { kFree, kMaking, kNoted };

struct TempSlot {
    std::atomic<int> state{kFree};
    char path[2 * kMaxPath] = {};  // written while kMaking, read once kNoted
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets the end");

TempSlot slots[kMaxTempFilesUnderWay];
// Set once, by the removal: no temporary file is made after it.
std::atomic<bool> removing{false};

int TakeSlot() {
    for (size_t i = 0; i < kMaxTempFilesUnderWay; ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kMaking)) return static_cast<int>(i);
    }
    return -1;
}

// Makes the file with make and notes its path, which make gives in
// tempPath, or the folder's path and the name it gives.
template <typename MakeFile>
FILE* NoteWhileMaking(MakeFile make, const char* folder, char* tempPath, int* slot, FileError* error) {
    // No handler runs on this thread meanwhile: one on another thread waits
    // while the slot is kMaking, and this thread could not wait for itself.
    HoldSignals();
    *slot = TakeSlot();
    // After the slot is taken: a removal that has not seen it sees this.
    const bool ending = removing.load();
    FILE* file = ending ? nullptr : make();
    if (ending) *error = FileErrorOf(ECANCELED);
    if (*slot >= 0) {
        TempSlot& taken = slots[*slot];
        const int written = file != nullptr ? snprintf(taken.path, sizeof taken.path, "%s%s", folder, tempPath) : -1;
        const bool fits = written >= 0 && static_cast<size_t>(written) < sizeof taken.path;
        taken.state.store(fits ? kNoted : kFree);
        if (!fits) *slot = -1;
    }
    ReleaseSignals();
    return file;
}

}  // namespace

FILE* CreateNotedTempFile(const char* targetPath, char* tempPath, size_t tempPathSize, int* slot, FileError* error) {
    const auto make = [&] { return CreateTempFileBeside(targetPath, tempPath, tempPathSize, error); };
    return NoteWhileMaking(make, "", tempPath, slot, error);
}

FILE* CreateNotedTempFileIn(const OutputFolder& folder, char* tempName, size_t tempNameSize, int* slot,
                            FileError* error) {
    const std::string prefix = folder.path + kPathSeparator;
    const auto make = [&] { return CreateTempFileIn(folder, tempName, tempNameSize, error); };
    return NoteWhileMaking(make, prefix.c_str(), tempName, slot, error);
}

void ForgetTempFile(int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= kMaxTempFilesUnderWay) return;
    slots[slot].state.store(kFree, std::memory_order_release);
}

void RemoveTempFilesUnderWay() {
    removing.store(true);
    for (TempSlot& slot : slots) {
        int state = slot.state.load();
        for (; state == kMaking; state = slot.state.load()) std::this_thread::yield();  // an open() under way
        if (state == kNoted) RemoveFile(slot.path);
    }
}
