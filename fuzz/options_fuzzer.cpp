// The command line of tilemint-cli from arbitrary words: the input is split
// at zero bytes into the arguments after the program's name. Whatever they
// are, the parser answers without throwing past itself, and a command line
// it accepts keeps the promises the run relies on: a count of jobs in
// range, a share of its shards, both operands given and fitting a path, no
// option beside one it excludes or without one it needs, and the same
// options however often it is parsed. (An empty --exclude is accepted with
// a warning: it never matches.) Run with -close_fd_mask=3: the
// usage errors go to stderr.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/paths.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

// Beyond this many words nothing new is parsed, only more of the same.
constexpr size_t kMostWords = 64;

// Whether word names an option of the table that takes its value from the
// next word ("--report FILE", "-j N").
bool TakesNextWord(const std::string& word) {
    for (size_t i = 0; i < kOptionSpecCount; ++i) {
        const OptionSpec& spec = kOptionSpecs[i];
        if (spec.value == ValueKind::kNone) continue;
        if (word == spec.longName || (spec.shortName != nullptr && word == spec.shortName)) return true;
    }
    return false;
}

// Whether an option is named before "--", which ends the options; a word
// that is another option's value names none.
bool Given(const std::vector<std::string>& words, const char* longName) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") return false;
        if (word == longName || word.rfind(std::string(longName) + "=", 0) == 0) return true;
        if (TakesNextWord(word)) ++i;
    }
    return false;
}

ParseOutcome Parse(const std::vector<std::string>& words, CliOptions* options) {
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    std::string program = "tilemint-cli";
    argv.push_back(&program[0]);
    for (std::string& word : copies) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    return ParseCliOptions(static_cast<int>(argv.size() - 1), argv.data(), options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() <= kMostWords; ++i) {
        if (data[i] == 0) words.emplace_back();
        else words.back() += static_cast<char>(data[i]);
    }
    CliOptions options;
    const ParseOutcome outcome = Parse(words, &options);
    if (outcome != ParseOutcome::kRun) return 0;
    Check(options.jobs >= 1 && options.jobs <= kMaxJobs);
    Check(options.shard.index >= 1 && options.shard.index <= options.shard.count);
    Check(!options.input.empty() && !options.output.empty());
    Check(options.input.size() < kMaxPath && options.output.size() < kMaxPath);
    // Only the long names are looked for: a short one or an abbreviation may
    // hide in a word.
    for (size_t i = 0; i < kOptionSpecCount; ++i) {
        const OptionSpec& spec = kOptionSpecs[i];
        if (!Given(words, spec.longName)) continue;
        if (spec.excludes != nullptr) Check(!Given(words, spec.excludes));
        if (spec.needs != nullptr) Check(Given(words, spec.needs));
    }
    CliOptions again;
    Check(Parse(words, &again) == ParseOutcome::kRun);
    Check(again.jobs == options.jobs && again.input == options.input && again.output == options.output &&
          again.exclude == options.exclude && again.memoryBudget == options.memoryBudget &&
          again.report == options.report && again.filesFrom == options.filesFrom);
    return 0;
}
