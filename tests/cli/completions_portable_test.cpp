// The shell completions that the build makes and installs, loaded by bash
// and by zsh (on a pseudo-terminal, completing as a user's Tab does) in a
// folder that holds a file and a folder to complete.
#include <gtest/gtest.h>

#include <string>

#include "cli/options.h"
#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

// What command prints on stdout, run by sh in folder.
std::string OutputOf(const fs::path& folder, const std::string& command) {
    WriteText(folder / "run.sh", command);
    const fs::path out = folder / "out.txt";
    std::system(("cd " + Quoted(folder) + " && sh run.sh > out.txt 2>/dev/null").c_str());
    return ReadText(out);
}

fs::path CompletionsFolder() { return fs::path(TILEMINT_COMPLETIONS_DIR); }

void MakeThingsToComplete(const fs::path& root) {
    WriteText(root / "report.txt", "");
    fs::create_directories(root / "Photos");
}

// COMP_WORDS as bash fills them (its word breaks make "=" a word), the
// candidates one a line.
TEST(Completions, Bash_CompletesOptionsTheirFilesAndShowsHints) {
    const fs::path root = FreshTree();
    MakeThingsToComplete(root);
    std::string longOptions;
    for (size_t i = 0; i < kOptionSpecCount; ++i) longOptions += std::string(kOptionSpecs[i].longName) + "\n";
    const struct {
        const char* words;
        std::string candidates;
    } kCases[] = {
        {"tilemint-cli --sha", "--shard\n"},           {"tilemint-cli --", longOptions},
        {"tilemint-cli --shard \"\"", "K/N\n\n"},      {"tilemint-cli -j \"\"", "N\n\n"},
        {"tilemint-cli --report rep", "report.txt\n"}, {"tilemint-cli --files-from = rep", "report.txt\n"},
        {"tilemint-cli --crop Pho", "Photos\n"},
        {"tilemint-cli -- --", "\n"},  // behind "--" no option, and no file here starts so
        {"tilemint-cli -- Pho", "Photos\n"},
    };
    const std::string script = Quoted(CompletionsFolder() / "tilemint-cli");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.words);
        const std::string command = "exec bash --norc --noprofile -c '. " + script + "; COMP_WORDS=(" +
                                    std::string(c.words) + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " +
                                    "_tilemint_cli; printf \"%s\\n\" \"${COMPREPLY[@]}\"'\n";
        EXPECT_EQ(OutputOf(root, command), c.candidates);
    }
    RemoveTree(root);
}

// The line after a Tab: a long option completed with its "=", one that the
// options already given exclude offered no more, a file, a folder.
TEST(Completions, Zsh_CompletesOptionsLeavesOutTheExcludedCompletesFiles) {
    const fs::path root = FreshTree();
    MakeThingsToComplete(root);
    const struct {
        const char* typed;
        const char* line;
    } kCases[] = {
        {"tilemint-cli --sha", "tilemint-cli --shard="},
        {"tilemint-cli --no-rec", "tilemint-cli --no-recurse "},
        {"tilemint-cli --shard=1/2 --crop --s", "tilemint-cli --shard=1/2 --crop --s"},
        {"tilemint-cli --report rep", "tilemint-cli --report report.txt "},
        {"tilemint-cli --exclude=a --excl", "tilemint-cli --exclude=a --exclude="},  // given again, it adds up
        {"tilemint-cli Pho", "tilemint-cli Photos/"},
    };
    const fs::path driver = fs::path(TILEMINT_SOURCE_DIR) / "tests" / "cli" / "zsh_complete.zsh";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        const std::string command =
            "exec zsh -f " + Quoted(driver) + " " + Quoted(CompletionsFolder()) + " '" + c.typed + "'\n";
        EXPECT_EQ(OutputOf(root, command), std::string(c.line) + "\n");
    }
    RemoveTree(root);
}

}  // namespace
