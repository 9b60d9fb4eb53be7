// Starting a detached thread: the window's worker runs on one, started and
// never joined.
#pragma once

using ThreadRoutine = void (*)(void* argument);

// Starts routine(argument) on a new thread that nobody waits for. False when
// no thread could be started.
bool StartDetachedThread(ThreadRoutine routine, void* argument);
