/*
 * Forks, runs the caller's function in the child and carries its string back to the parent through
 * a pipe; the exit status tells whether all of it was written.
 */
#include "tests/support/forked_child_portable.h"

#include <sys/wait.h>
#include <unistd.h>

ChildOutcome RunInChild(const std::function<std::string()>& body) {
    ChildOutcome outcome;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return outcome;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string text = body();
        const bool written = write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // _exit skips the exit handlers and unflushed stdio buffers that the child inherited from
        // the test process.
        _exit(written ? 0 : 3);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    // Read to the end before waitpid: a child whose text overfills the pipe blocks until someone
    // drains it.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        outcome.text.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    outcome.exitedCleanly = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                            WEXITSTATUS(status) == 0;
    return outcome;
}
