// Shell completions for tilemint-cli, made from its one table of options so
// that they name what the parser takes: bash's, zsh's and fish's scripts.
// Nothing here parses a command line.
#pragma once

#include <string>

struct ShellCompletion {
    const char* shell;     // "bash", "zsh", "fish"
    const char* fileName;  // as the shell looks it up in its folder of completions
    std::string (*script)();
};

extern const ShellCompletion kShellCompletions[];
extern const size_t kShellCompletionCount;

// The completion of shell, or null for a shell without one.
const ShellCompletion* CompletionFor(const std::string& shell);
