// Threads: starting a detached thread (the window's worker runs on one,
// started and never joined), how many processors there are to run on, and
// keeping signal handlers off a thread for a short step.
#pragma once

using ThreadRoutine = void (*)(void* argument);

// Starts routine(argument) on a new thread that nobody waits for. False when
// no thread could be started.
bool StartDetachedThread(ThreadRoutine routine, void* argument);

// The processors this process may run on (its affinity mask, which taskset,
// cgroups and job objects narrow), at least 1; not the machine's count.
int CountUsableProcessors();

// Signals held back from the calling thread until ReleaseSignals, for a step
// that a handler must not interrupt on this thread; a signal sent meanwhile
// goes to another thread, or waits. Not nested. The Windows build has no
// handler that runs on one of the program's own threads, and holds nothing.
void HoldSignals();
void ReleaseSignals();
