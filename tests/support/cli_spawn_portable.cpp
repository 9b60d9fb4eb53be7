/*
 * Starts the program by fork and exec, then watches it through the wait calls and /proc. StartCli
 * hands out a process id that the other functions take. WaitWhileRunning and the /proc readers
 * leave the child's status in place, and WaitForEnd collects it, so it comes last.
 */
#include "tests/support/cli_spawn_portable.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace cli_spawn {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(1);

}  // namespace

pid_t StartCli(const std::vector<std::string>& arguments, const std::function<void()>& prepare) {
    std::vector<std::string> words = {TILEMINT_CLI_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into words, which must not change or go away before execv.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        prepare();
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    return child;
}

void RedirectTo(int descriptor, const char* path) {
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // open takes the lowest free number, so a descriptor closed beforehand may come back as file
    // itself, and closing it would undo the redirection. When open fails, the descriptor stays as
    // it was.
    if (file < 0 || file == descriptor) return;
    dup2(file, descriptor);
    close(file);
}

bool WaitForEnd(pid_t pid, int* status, int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(kPollInterval);
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so *status is filled on this path too.
    waitpid(pid, status, 0);
    return false;
}

bool WaitWhileRunning(pid_t pid, const std::function<bool()>& ready, int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        // With WNOHANG, waitid also returns 0 while the child still runs. The zeroed si_pid tells
        // that apart from an end.
        siginfo_t info = {};
        // Looks without reaping, so that WaitForEnd still finds the status.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

std::string DescriptorTarget(pid_t pid, int descriptor) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(descriptor);
    char target[4096];
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    // readlink writes no terminating zero, so the length sets the end.
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

uint64_t BytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    // The file is made of pairs such as "rchar: 4096", read as a word and a number. Without the
    // field or the file the result is 0.
    for (std::string field; io >> field;) {
        uint64_t value = 0;
        if (!(io >> value)) break;
        if (field == "rchar:") return value;
    }
    return 0;
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace cli_spawn
