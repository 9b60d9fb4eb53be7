#include "platform/portable/lcms_context.h"

#include <cstdlib>

#include <lcms2_plugin.h>

namespace {

// In front of every block: the account it counts against and its size,
// padded so that the block keeps malloc's alignment.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    LcmsAccount* account;
    size_t size;
};

// The account blocks allocated on this thread now count against.
thread_local LcmsAccount* openAccount = nullptr;

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

// Whether more bytes fit under account's cap; counts them when they do, and
// marks the account when they do not.
bool Charge(LcmsAccount* account, size_t more) {
    if (account == nullptr) return true;
    if (more > account->capBytes - account->liveBytes) {
        account->refused = true;
        return false;
    }
    account->liveBytes += more;
    if (account->liveBytes > account->peakBytes) account->peakBytes = account->liveBytes;
    return true;
}

void Refund(LcmsAccount* account, size_t bytes) {
    if (account != nullptr) account->liveBytes -= bytes;
}

void* CountedMalloc(cmsContext, cmsUInt32Number size) {
    if (!Charge(openAccount, size)) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr) {
        Refund(openAccount, size);
        return nullptr;
    }
    header->account = openAccount;
    header->size = size;
    return header + 1;
}

void CountedFree(cmsContext, void* block) {
    if (block == nullptr) return;
    BlockHeader* header = HeaderOf(block);
    Refund(header->account, header->size);
    std::free(header);
}

// A block grows or shrinks under the account it was allocated under.
void* CountedRealloc(cmsContext context, void* block, cmsUInt32Number size) {
    if (block == nullptr) return CountedMalloc(context, size);
    BlockHeader* header = HeaderOf(block);
    LcmsAccount* account = header->account;
    const size_t oldSize = header->size;
    if (size > oldSize && !Charge(account, size - oldSize)) return nullptr;
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
    if (moved == nullptr) {
        if (size > oldSize) Refund(account, size - oldSize);
        return nullptr;
    }
    if (size < oldSize) Refund(account, oldSize - size);
    moved->size = size;
    return moved + 1;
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

// The context's own blocks count against no account: it outlives them all.
cmsContext MakeContext() {
    LcmsAccount* const account = openAccount;
    openAccount = nullptr;
    // Little CMS keeps the plugin's address.
    static cmsPluginMemHandler plugin = CountingPlugin();
    cmsContext context = cmsCreateContext(&plugin, nullptr);
    openAccount = account;
    return context;
}

}  // namespace

cmsContext CountedContext() {
    static cmsContext context = MakeContext();
    return context;
}

void OpenLcmsAccount(LcmsAccount* account) { openAccount = account; }

void CloseLcmsAccount() { openAccount = nullptr; }
