// The Little CMS context of colour management: every block it allocates
// counts against the account open on the allocating thread, and one that
// would take the account past its cap is refused, so that Little CMS fails
// (and the profile is ignored) rather than take what a hostile profile asks
// for. It knows nothing of profiles or pictures.
#pragma once

#include <cstddef>

#include <lcms2.h>

// What the blocks allocated while it was open hold. A block counts against
// the account it was allocated under until it is freed, whenever that
// happens, so an account lives as long as anything allocated under it: a
// transform's account, as long as the transform. Its blocks are allocated
// and freed on one thread.
struct LcmsAccount {
    size_t capBytes = 0;
    size_t liveBytes = 0;
    size_t peakBytes = 0;
    // An allocation was refused: what Little CMS made meanwhile is not to be used.
    bool refused = false;
    void* blocks = nullptr;  // the live blocks, newest first
};

// The one context, made on first use, for the rest of the process (like
// Little CMS's own global one). Blocks allocated on a thread without an
// open account are counted nowhere. A profile opened in it is to be used by
// one thread only: its lock does nothing.
cmsContext CountedContext();

// Opens account on the calling thread until CloseLcmsAccount; one at a time.
void OpenLcmsAccount(LcmsAccount* account);
void CloseLcmsAccount();

// Frees every block still counted against account, once nothing made under
// it is used any more (its transform deleted, its profiles closed): what is
// left then, Little CMS lost on its way out of a failure (2.14 loses blocks
// on some of them).
void FreeLcmsAccount(LcmsAccount* account);
