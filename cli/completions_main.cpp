// tilemint-completions SHELL: writes tilemint-cli's completion for bash, zsh
// or fish to stdout; the build runs it to make the files it installs.
#include <cstdio>

#include "cli/completions.h"

int main(int argc, char** argv) {
    const ShellCompletion* completion = argc == 2 ? CompletionFor(argv[1]) : nullptr;
    if (completion == nullptr) {
        std::fprintf(stderr, "usage: tilemint-completions bash|zsh|fish\n");
        return 2;
    }
    const std::string script = completion->script();
    return std::fwrite(script.data(), 1, script.size(), stdout) == script.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
