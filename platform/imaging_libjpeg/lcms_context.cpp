#include "platform/imaging_libjpeg/lcms_context.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <lcms2_plugin.h>

namespace {

// In front of every block: the account it counts against, its neighbours
// in the account's list of live blocks and its size, padded so that the
// block keeps malloc's alignment.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    LcmsAccount* account;
    BlockHeader* previous;
    BlockHeader* next;
    size_t size;
};

// The account blocks allocated on this thread now count against.
thread_local LcmsAccount* openAccount = nullptr;

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

// Whether more bytes fit under account's cap; counts them when they do, and
// marks the account when they do not.
bool Charge(LcmsAccount* account, size_t more) {
    if (more > account->capBytes - account->liveBytes) {
        account->refused = true;
        return false;
    }
    account->liveBytes += more;
    if (account->liveBytes > account->peakBytes) account->peakBytes = account->liveBytes;
    return true;
}

void Link(LcmsAccount* account, BlockHeader* header) {
    header->previous = nullptr;
    header->next = static_cast<BlockHeader*>(account->blocks);
    if (header->next != nullptr) header->next->previous = header;
    account->blocks = header;
}

void Unlink(LcmsAccount* account, BlockHeader* header) {
    if (header->previous != nullptr) header->previous->next = header->next;
    if (header->next != nullptr) header->next->previous = header->previous;
    if (account->blocks == header) account->blocks = header->next;
}

void* AllocateUnder(LcmsAccount* account, size_t size) {
    if (account != nullptr && !Charge(account, size)) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr) {
        if (account != nullptr) account->liveBytes -= size;
        return nullptr;
    }
    header->account = account;
    header->size = size;
    if (account != nullptr) Link(account, header);
    return header + 1;
}

void FreeBlock(BlockHeader* header) {
    LcmsAccount* account = header->account;
    if (account != nullptr) {
        account->liveBytes -= header->size;
        Unlink(account, header);
    }
    std::free(header);
}

void* CountedMalloc(cmsContext, cmsUInt32Number size) { return AllocateUnder(openAccount, size); }

void CountedFree(cmsContext, void* block) {
    if (block != nullptr) FreeBlock(HeaderOf(block));
}

// A new block under the old one's account, the old one's bytes copied into
// it; Little CMS reallocates seldom, and only small blocks.
void* CountedRealloc(cmsContext, void* block, cmsUInt32Number size) {
    if (block == nullptr) return AllocateUnder(openAccount, size);
    BlockHeader* header = HeaderOf(block);
    void* moved = AllocateUnder(header->account, size);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, std::min<size_t>(header->size, size));
    FreeBlock(header);
    return moved;
}

cmsPluginMemHandler CountingPlugin() {
    cmsPluginMemHandler plugin = {};
    plugin.base.Magic = cmsPluginMagicNumber;
    plugin.base.ExpectedVersion = 2060;  // memory plugins as they have been since 2.6
    plugin.base.Type = cmsPluginMemHandlerSig;
    plugin.MallocPtr = CountedMalloc;
    plugin.FreePtr = CountedFree;
    plugin.ReallocPtr = CountedRealloc;
    return plugin;
}

// Little CMS gives each profile a lock, allocated through the memory
// plugin, and writes into it unchecked (2.14): a refusal there would crash
// it. Every profile of this context is opened, read and closed on one
// thread, so its lock has nothing to guard: these take no memory and do
// nothing.
char noLock;

void* CreateNoLock(cmsContext) { return &noLock; }
void DestroyNoLock(cmsContext, void*) {}
cmsBool LockNoLock(cmsContext, void*) { return TRUE; }
void UnlockNoLock(cmsContext, void*) {}

cmsPluginMutex NoLockPlugin() {
    cmsPluginMutex plugin = {};
    plugin.base.Magic = cmsPluginMagicNumber;
    plugin.base.ExpectedVersion = 2060;
    plugin.base.Type = cmsPluginMutexSig;
    plugin.CreateMutexPtr = CreateNoLock;
    plugin.DestroyMutexPtr = DestroyNoLock;
    plugin.LockMutexPtr = LockNoLock;
    plugin.UnlockMutexPtr = UnlockNoLock;
    return plugin;
}

// The context's own blocks count against no account: it outlives them all.
cmsContext MakeContext() {
    LcmsAccount* const account = openAccount;
    openAccount = nullptr;
    // Little CMS keeps the plugins' addresses.
    static cmsPluginMutex locks = NoLockPlugin();
    static cmsPluginMemHandler memory = CountingPlugin();
    memory.base.Next = &locks.base;
    cmsContext context = cmsCreateContext(&memory, nullptr);
    openAccount = account;
    return context;
}

}  // namespace

cmsContext CountedContext() {
    static cmsContext context = MakeContext();
    return context;
}

void OpenLcmsAccount(LcmsAccount* account) { openAccount = account; }

void FreeLcmsAccount(LcmsAccount* account) {
    while (account->blocks != nullptr) FreeBlock(static_cast<BlockHeader*>(account->blocks));
}

void CloseLcmsAccount() { openAccount = nullptr; }
