// Ctrl-C for tilemint-cli: the first one stops the run after the files under
// way (their icons are written whole or not at all, so nothing is left
// half-done); a second one removes the temporary files of the icons under
// way and ends the program at once, as the signal would.
#pragma once

#include <atomic>
#include <cstdint>

// SIGINT, and SIGTERM where the system sends it, set *cancel to 1 from then on.
void CatchInterrupts(std::atomic<uint8_t>* cancel);

// Interrupts no longer set the flag given to CatchInterrupts, which may go
// now; they are still noted for WasInterrupted.
void ReleaseInterrupts();

// True once an interrupt has arrived.
bool WasInterrupted();
