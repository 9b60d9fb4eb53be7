#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "batch/exclusion.h"
#include "cli/error_line.h"
#include "cli/help.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "tilemint_version.h"

namespace {

// The processors this process may use, not the machine's: under taskset or a
// scheduler's share more threads than processors only take turns.
int DefaultJobs() { return std::clamp(CountUsableProcessors(), 1, kMaxJobs); }

// An argument in a message: in single quotes as GNU tools quote one, or, when
// it holds control characters, in the double quotes and escapes of a path.
std::string QuotedArgument(const std::string& text) {
    const std::string line = QuotedForLine(text.c_str());
    return line == text ? "'" + text + "'" : line;
}

// For a FILE option: an empty one (an unset variable in a script) is refused.
std::string NonEmptyPath(const std::string& text) { return text.empty() ? "an empty path" : ""; }

// The counts --jobs takes, in the words of its help and its message.
const std::string kJobsRange = "1 to " + std::to_string(kMaxJobs);
const std::string kJobsDetails = ", " + kJobsRange + " (default: the processors this process may use)";

std::string JobsCheck(const std::string& text) {
    const std::string refused = QuotedArgument(text) + " is not a count from " + kJobsRange;
    int jobs = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || jobs > kMaxJobs) return refused;
        jobs = jobs * 10 + (c - '0');
    }
    return !text.empty() && jobs >= 1 && jobs <= kMaxJobs ? "" : refused;
}

std::string ShardCheck(const std::string& text) {
    Shard shard;
    return ParseShard(text.c_str(), &shard) ? "" : QuotedArgument(text) + " is not K/N with 1 <= K <= N";
}

std::string SizeCheck(const std::string& text) {
    size_t bytes = 0;
    return ParseMemorySize(text.c_str(), &bytes) ? "" : QuotedArgument(text) + " is not a size such as 512M or 2G";
}

// A flag that sets a field of the options.
template <bool CliOptions::*field>
CLI::Option* AddFlag(CLI::App* app, const std::string& names, CliOptions* options) {
    return app->add_flag(names, options->*field);
}

// A FILE option that fills a field of the options.
template <std::string CliOptions::*field>
CLI::Option* AddPath(CLI::App* app, const std::string& names, CliOptions* options) {
    return app->add_option(names, options->*field)->check(NonEmptyPath);
}

CLI::Option* AddCrop(CLI::App* app, const std::string& names, CliOptions*) { return app->add_flag(names); }

CLI::Option* AddShrink(CLI::App* app, const std::string& names, CliOptions* options) {
    return app->add_flag(names)->each([options](const std::string&) { options->crop = false; });
}

CLI::Option* AddNoRecurse(CLI::App* app, const std::string& names, CliOptions* options) {
    return app->add_flag(names)->each([options](const std::string&) { options->recurse = false; });
}

CLI::Option* AddJobs(CLI::App* app, const std::string& names, CliOptions* options) {
    return app->add_option(names, options->jobs)->check(JobsCheck);
}

CLI::Option* AddShard(CLI::App* app, const std::string& names, CliOptions* options) {
    return app->add_option(names)->check(ShardCheck)->each([options](const std::string& text) {
        ParseShard(text.c_str(), &options->shard);
    });
}

// One pattern an occurrence, so that IN and OUT behind it stay themselves.
// One that can never match (an empty one among them) is warned of, not
// refused, as rsync takes any pattern.
CLI::Option* AddExclude(CLI::App* app, const std::string& names, CliOptions* options) {
    return app->add_option(names, options->exclude)->allow_extra_args(false);
}

CLI::Option* AddMemoryBudget(CLI::App* app, const std::string& names, CliOptions* options) {
    return app->add_option(names)->check(SizeCheck)->each(
        [options](const std::string& text) { ParseMemorySize(text.c_str(), &options->memoryBudget); });
}

CLI::Option* AddHelp(CLI::App* app, const std::string& names, CliOptions*) { return app->set_help_flag(names); }

CLI::Option* AddVersion(CLI::App* app, const std::string& names, CliOptions*) {
    return app->set_version_flag(names, "tilemint-cli " TILEMINT_VERSION);
}

}  // namespace

// In the help's order within each group.
const OptionSpec kOptionSpecs[] = {
    {nullptr, "--no-recurse", ValueKind::kNone, nullptr, OptionGroup::kWhat,
     "only the files of IN itself, not of its subfolders", "", nullptr, nullptr, AddNoRecurse},
    {nullptr, "--files-from", ValueKind::kPath, "FILE", OptionGroup::kWhat, "convert the files listed in FILE",
     ", one path relative to IN a line (-: standard input)", nullptr, nullptr, AddPath<&CliOptions::filesFrom>},
    {nullptr, "--null", ValueKind::kNone, nullptr, OptionGroup::kWhat, "the entries of --files-from end in NUL",
     " (as find -print0 writes them)", nullptr, "--files-from", AddFlag<&CliOptions::nullSeparated>},
    {nullptr, "--shard", ValueKind::kText, "K/N", OptionGroup::kWhat, "convert only share K of N of the files",
     " (K from 1 to N), split by a hash of their paths", nullptr, nullptr, AddShard},
    {nullptr, "--exclude", ValueKind::kText, "GLOB", OptionGroup::kWhat,
     "pass over files and folders whose name matches GLOB",
     ", or whose path relative to IN does when GLOB holds a / (** there: any number of folders); a folder passed over "
     "is not walked (may be given again)",
     nullptr, nullptr, AddExclude, true},
    {nullptr, "--update", ValueKind::kNone, nullptr, OptionGroup::kWhat, "skip files whose icon is up to date",
     ": it exists with the picture's modification time, which each icon is given", nullptr, nullptr,
     AddFlag<&CliOptions::update>},
    {nullptr, "--delete", ValueKind::kNone, nullptr, OptionGroup::kWhat,
     "remove icons from OUT whose picture is gone from IN",
     ", and the folders that leaves empty which IN does not have; only this program's icons", "--files-from", nullptr,
     AddFlag<&CliOptions::deleteOrphans>},
    {nullptr, "--crop", ValueKind::kNone, nullptr, OptionGroup::kHow, "the picture's centred square fills the icon",
     " (the default)", "--shrink", nullptr, AddCrop},
    {nullptr, "--shrink", ValueKind::kNone, nullptr, OptionGroup::kHow, "the whole picture is fitted into the icon",
     ", with transparent margins", "--crop", nullptr, AddShrink},
    {nullptr, "--keep-orientation", ValueKind::kNone, nullptr, OptionGroup::kHow, "ignore the EXIF orientation tag",
     ": pictures stay as stored, not turned upright", nullptr, nullptr, AddFlag<&CliOptions::keepOrientation>},
    {nullptr, "--color-manage", ValueKind::kNone, nullptr, OptionGroup::kHow,
     "convert photos with an ICC profile to sRGB",
     ", as colour-managed viewers show them: for cameras set to Adobe RGB, phones that write Display P3, exports in "
     "ProPhoto RGB",
     nullptr, nullptr, AddFlag<&CliOptions::manageColour>},
    {nullptr, "--report", ValueKind::kPath, "FILE", OptionGroup::kOutput,
     "write a JSON object a line to FILE for each file the run handles", " (its folder is made with its parents)",
     nullptr, nullptr, AddPath<&CliOptions::report>},
    {"-n", "--dry-run", ValueKind::kNone, nullptr, OptionGroup::kOutput,
     "tell what the run would convert and delete, and write nothing",
     ": no folder, icon or deletion (a report still, its lines marked as planned); with --verbose what it would skip "
     "too",
     nullptr, nullptr, AddFlag<&CliOptions::dryRun>},
    {"-q", "--quiet", ValueKind::kNone, nullptr, OptionGroup::kOutput, "print nothing but errors", "", nullptr, nullptr,
     AddFlag<&CliOptions::quiet>},
    {"-v", "--verbose", ValueKind::kNone, nullptr, OptionGroup::kOutput, "give the files skipped a line too",
     ": a dry run's, and off a terminal a run's (up to date)", nullptr, nullptr, AddFlag<&CliOptions::verbose>},
    {"-j", "--jobs", ValueKind::kText, "N", OptionGroup::kLimits, "files converted at once",
     kJobsDetails.c_str(), nullptr, nullptr, AddJobs},
    {nullptr, "--memory-budget", ValueKind::kText, "SIZE", OptionGroup::kLimits,
     "memory the decodes may hold at once, as 512M or 2G",
     " (default: 2G, less under a cgroup's memory limit; on Windows, a job object's limit or the machine's memory)",
     nullptr, nullptr, AddMemoryBudget},
    {"-h", "--help", ValueKind::kNone, nullptr, OptionGroup::kOther, "print this help and exit", "", nullptr, nullptr,
     AddHelp},
    {"-V", "--version", ValueKind::kNone, nullptr, OptionGroup::kOther, "print the version and exit", "", nullptr,
     nullptr, AddVersion},
};
const size_t kOptionSpecCount = std::size(kOptionSpecs);

const OperandSpec kOperandSpecs[] = {
    {"IN", "a folder of JPEG files, or one picture"},
    {"OUT", "the output folder, or the .ico file when IN is one picture"},
};
const size_t kOperandSpecCount = std::size(kOperandSpecs);

namespace {

// Every option of the table, with what it excludes and needs, and the operands.
void DescribeOptions(CLI::App* app, CliOptions* options) {
    for (size_t i = 0; i < kOptionSpecCount; ++i) {
        const OptionSpec& spec = kOptionSpecs[i];
        const std::string names =
            spec.shortName != nullptr ? std::string(spec.shortName) + "," + spec.longName : std::string(spec.longName);
        CLI::Option* option = spec.add(app, names, options);
        // Each value is still checked as it comes, as GNU tools do.
        if (!spec.addsUp) option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    for (size_t i = 0; i < kOptionSpecCount; ++i) {
        const OptionSpec& spec = kOptionSpecs[i];
        CLI::Option* option = app->get_option(spec.longName);
        if (spec.excludes != nullptr) option->excludes(app->get_option(spec.excludes));
        if (spec.needs != nullptr) option->needs(app->get_option(spec.needs));
    }
    app->add_option(kOperandSpecs[0].name, options->input);
    app->add_option(kOperandSpecs[1].name, options->output);
}

// Both operands given; an empty one (an unset variable in a script) would be
// taken as the current folder.
bool OperandsGiven(const CLI::App& app, const CliOptions& options) {
    if (app.count("IN") == 0) {
        PrintUsageError("missing IN and OUT");
        return false;
    }
    if (app.count("OUT") == 0) {
        PrintUsageError("missing OUT after " + QuotedArgument(options.input));
        return false;
    }
    const std::pair<const char*, const std::string*> kPaths[] = {{"IN", &options.input}, {"OUT", &options.output}};
    for (const auto& [name, path] : kPaths) {
        if (!path->empty()) continue;
        PrintUsageError(std::string(name) + ": an empty path");
        return false;
    }
    return true;
}

// What the parser left: an option it does not know, or an operand too many.
// The first "--" among them is the one that ended the options (CLI11 keeps
// it there); every word behind it is an operand.
bool NothingLeftOver(const CLI::App& app) {
    bool optionsEnded = false;
    for (const std::string& argument : app.remaining()) {
        if (argument == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        PrintUsageError((isOption ? "unrecognized option " : "extra operand ") + QuotedArgument(argument));
        return false;
    }
    return true;
}

const OptionSpec* SpecOfLongName(const std::string& name) {
    for (size_t i = 0; i < kOptionSpecCount; ++i) {
        if (name == kOptionSpecs[i].longName) return &kOptionSpecs[i];
    }
    return nullptr;
}

const OptionSpec* SpecOfShortLetter(char letter) {
    for (size_t i = 0; i < kOptionSpecCount; ++i) {
        const char* name = kOptionSpecs[i].shortName;
        if (name != nullptr && name[1] == letter) return &kOptionSpecs[i];
    }
    return nullptr;
}

// Of a word of short options ("-qj4", "-qj"): whether the next word is the
// value of its last one, as getopt reads a bundle.
bool NextWordIsValue(const std::string& word) {
    for (size_t at = 1; at < word.size(); ++at) {
        const OptionSpec* spec = SpecOfShortLetter(word[at]);
        if (spec == nullptr) return false;  // CLI11 names it
        if (spec->value != ValueKind::kNone) return at + 1 == word.size();
    }
    return false;
}

// Of a word of short options: a '-' among its letters (not in the value of
// its last one) is no option, as getopt says; CLI11 would take it as the end
// of the options and the words behind it as operands ("-n- --null IN").
bool BundleHoldsNoDash(const std::string& word) {
    for (size_t at = 1; at < word.size(); ++at) {
        if (word[at] == '-') {
            PrintUsageError("invalid option -- '-'");
            return false;
        }
        const OptionSpec* spec = SpecOfShortLetter(word[at]);
        if (spec == nullptr || spec->value != ValueKind::kNone) return true;  // CLI11 names it, or its value follows
    }
    return true;
}

// The words for CLI11, last first as it takes them, read as getopt_long
// reads them where CLI11 would not: an on/off option given a value
// ("--update=yes", which CLI11 takes as its setting) is refused, and an
// empty value after '=' ("--report=") is the option's value, not a sign to
// take the next word. An option's value and the words behind "--" are left
// as they are.
bool WordsAsGetoptReadsThem(int argc, char** argv, std::vector<std::string>* words) {
    words->clear();
    int at = 1;
    for (; at < argc; ++at) {
        const std::string word = argv[at];
        if (word == "--") break;
        if (word.compare(0, 2, "--") != 0) {
            // An operand ("a-b", "-" itself) is no bundle of options.
            const bool bundle = word.size() > 1 && word[0] == '-';
            if (bundle && !BundleHoldsNoDash(word)) return false;
            words->push_back(word);
            if (bundle && NextWordIsValue(word) && at + 1 < argc) words->push_back(argv[++at]);
            continue;
        }
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionSpec* spec = SpecOfLongName(name);
        if (spec != nullptr && spec->value == ValueKind::kNone && equals != std::string::npos) {
            PrintUsageError("option " + QuotedArgument(name) + " doesn't allow an argument");
            return false;
        }
        if (spec != nullptr && spec->value != ValueKind::kNone && equals == word.size() - 1) {
            words->push_back(name);
            words->push_back("");
            continue;
        }
        words->push_back(word);
        if (spec != nullptr && spec->value != ValueKind::kNone && equals == std::string::npos && at + 1 < argc) {
            words->push_back(argv[++at]);
        }
    }
    for (; at < argc; ++at) words->push_back(argv[at]);
    std::reverse(words->begin(), words->end());
    return true;
}

// Once each, on stderr: the run goes on as it would.
void WarnOfPatternsThatNeverMatch(const std::vector<std::string>& patterns) {
    std::vector<std::string> warned;
    for (const std::string& pattern : patterns) {
        const char* why = WhyPatternNeverMatches(pattern);
        if (why == nullptr || std::find(warned.begin(), warned.end(), pattern) != warned.end()) continue;
        warned.push_back(pattern);
        PrintErrorLine("warning: --exclude " + QuotedArgument(pattern) + " never matches: " + why);
    }
}

// Paths must fit the buffers every later step uses; a longer one would be cut
// into another path.
bool PathsFit(const CliOptions& options) {
    for (const std::string* path : {&options.input, &options.output, &options.report}) {
        if (path->size() < kMaxPath) continue;
        PrintUsageError(QuotedForLine(path->c_str()) + ": path too long");
        return false;
    }
    return true;
}

// The parser's own words, where they are not already ours ("--jobs: ...",
// "--crop excludes --shrink"): a value missing after an option.
std::string UsageTextOf(const CLI::ParseError& error) {
    const std::string what = error.what();
    const size_t colon = what.find(": ");
    if (error.get_name() == "ArgumentMismatch" && colon != std::string::npos &&
        what.find(" missing") != std::string::npos) {
        return "option " + QuotedArgument(what.substr(0, colon)) + " needs a value";
    }
    return what;
}

// "/?" alone, as every Windows program takes it, where paths are written
// with backslashes; elsewhere "/?" is a path.
bool AsksWindowsHelp(int argc, char** argv) {
    return kPathSeparator == '\\' && argc == 2 && std::strcmp(argv[1], "/?") == 0;
}

// Powers of 1024 by their letter.
struct SizeSuffix {
    char letter;
    int shift;
};
constexpr SizeSuffix kSizeSuffixes[] = {{'K', 10}, {'M', 20}, {'G', 30}, {'T', 40}};

}  // namespace

bool ParseMemorySize(const char* text, size_t* bytes) {
    size_t count = 0;
    const char* at = text;
    for (; *at >= '0' && *at <= '9'; ++at) {
        const size_t digit = static_cast<size_t>(*at - '0');
        if (count > (SIZE_MAX - digit) / 10) return false;
        count = count * 10 + digit;
    }
    if (at == text || count == 0) return false;
    int shift = 0;
    if (*at != '\0') {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*at)));
        for (const SizeSuffix& suffix : kSizeSuffixes)
            if (suffix.letter == letter) shift = suffix.shift;
        if (shift == 0 || at[1] != '\0') return false;
    }
    if (count > (SIZE_MAX >> shift)) return false;
    *bytes = count << shift;
    return true;
}

ParseOutcome ParseCliOptions(int argc, char** argv, CliOptions* options) {
    *options = CliOptions{};
    if (AsksWindowsHelp(argc, argv)) {
        PrintHelp();
        return ParseOutcome::kExitSuccess;
    }
    options->jobs = DefaultJobs();
    CLI::App app{"", "tilemint-cli"};
    // What the parser does not know is named by NothingLeftOver, as GNU tools
    // name it.
    app.allow_extras();
    DescribeOptions(&app, options);
    std::vector<std::string> words;
    if (!WordsAsGetoptReadsThem(argc, argv, &words)) return ParseOutcome::kUsageError;
    // CLI11 reports through exceptions; they end here and go no further.
    try {
        app.parse(words);
    } catch (const CLI::CallForHelp&) {
        PrintHelp();
        return ParseOutcome::kExitSuccess;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return ParseOutcome::kExitSuccess;
    } catch (const CLI::ParseError& error) {
        PrintUsageError(UsageTextOf(error));
        return ParseOutcome::kUsageError;
    }
    if (!NothingLeftOver(app) || !OperandsGiven(app, *options) || !PathsFit(*options)) {
        return ParseOutcome::kUsageError;
    }
    WarnOfPatternsThatNeverMatch(options->exclude);
    return ParseOutcome::kRun;
}

void PrintUsageError(const std::string& what) {
    PrintErrorLine(what);
    std::fputs("Try 'tilemint-cli --help'.\n", stderr);
    std::fflush(stderr);
}
