// Threads: starting a detached thread (the window's worker runs on one,
// started and never joined), and how many processors there are to run on.
#pragma once

using ThreadRoutine = void (*)(void* argument);

// Starts routine(argument) on a new thread that nobody waits for. False when
// no thread could be started.
bool StartDetachedThread(ThreadRoutine routine, void* argument);

// The processors this process may run on (its affinity mask, which taskset,
// cgroups and job objects narrow), at least 1; not the machine's count.
int CountUsableProcessors();
