// tilemint-cli started with fork and exec, for what a shell line cannot set
// up: a standard descriptor closed or replaced, a limit, a signal sent at a
// moment the test chooses, a look at the running program's descriptors.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cli_spawn {

// Starts tilemint-cli with arguments; prepare runs in the child before the
// program starts, to close, open or replace descriptors and to set limits.
// The child's id, or -1 when it could not be started.
pid_t StartCli(const std::vector<std::string>& arguments, const std::function<void()>& prepare);

// Replaces descriptor with path, made or emptied; for prepare.
void RedirectTo(int descriptor, const char* path);

// True once the child has ended, its wait status in *status; false when it
// has not within timeoutSeconds, and it is then killed and reaped so that a
// failing test leaves no process behind.
bool WaitForEnd(pid_t pid, int* status, int timeoutSeconds = 120);

// Waits until ready() holds (true) or the child has ended or timeoutSeconds
// have passed (false); the child is left running.
bool WaitWhileRunning(pid_t pid, const std::function<bool()>& ready, int timeoutSeconds = 120);

// What descriptor of the running process pid leads to ("" when it is closed).
std::string DescriptorTarget(pid_t pid, int descriptor);

// The bytes the running process pid has read so far, by its rchar count.
uint64_t BytesRead(pid_t pid);

// "exit N" or "signal N", for messages.
std::string DescribeStatus(int status);

}  // namespace cli_spawn
