// Interrupts for tilemint-cli: SIGINT, SIGTERM and SIGHUP (Ctrl-C, a batch
// system's or container's stop, a closing terminal or ssh session), and on
// Windows the console's Ctrl-C, Ctrl-Break and close events, all as Ctrl-C.
// The first stops the run: no file starts from then on, a decode still
// running a second later is abandoned (the runner's part), and the program
// exits with the interrupt's own status. A second one removes the temporary
// files of the icons under way and ends the program at once, as the signal
// would.
#pragma once

#include <atomic>
#include <cstdint>

// Interrupts set *cancel to 1 from then on.
void CatchInterrupts(std::atomic<uint8_t>* cancel);

// Interrupts no longer set the flag given to CatchInterrupts, which may go
// now; they are still noted for WasInterrupted.
void ReleaseInterrupts();

// True once an interrupt has arrived.
bool WasInterrupted();

// The exit status after the first interrupt: 128 + its signal number, as
// shells report a program that a signal ended (130, 143, 129).
int InterruptExitCode();

// For the backend's handlers (interrupt_portable.cpp, interrupt_win32.cpp),
// which InstallInterruptHandlers installs. NoteInterrupt notes an interrupt
// that exits with exitCode; true for the first one, which sets the cancel
// flag; false for a later one, whose temporary files under way are then
// removed: the caller ends the program. Async-signal-safe.
void InstallInterruptHandlers();
bool NoteInterrupt(int exitCode);
