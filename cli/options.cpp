#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "platform/imaging.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "tilemint_version.h"

namespace {

// The processors this process may use, not the machine's: under taskset or a
// scheduler's share more threads than processors only take turns.
int DefaultJobs() { return std::clamp(CountUsableProcessors(), 1, kMaxJobs); }

// For a FILE option: an empty one (an unset variable in a script) is refused.
std::string NonEmptyPath(const std::string& text) { return text.empty() ? "an empty path" : ""; }

void DescribeOptions(CLI::App* app, CliOptions* options) {
    CLI::Option* crop = app->add_flag("--crop", "the centred square of the picture fills the icon (default)");
    CLI::Option* shrink =
        app->add_flag("--shrink", "the whole picture is scaled into the icon, with transparent margins");
    crop->excludes(shrink);
    shrink->each([options](const std::string&) { options->crop = false; });
    app->add_option("-j,--jobs", options->jobs, "files converted at once (default: the processors this process may use)")
        ->check(CLI::Range(1, kMaxJobs));
    app->add_flag("--no-recurse", "convert only the files of IN itself, not of its subfolders")
        ->each([options](const std::string&) { options->recurse = false; });
    app->add_option("--shard", "convert only share K of N (1 <= K <= N) of the files, split by their relative paths")
        ->type_name("K/N")
        ->check([](const std::string& text) {
            Shard shard;
            return ParseShard(text.c_str(), &shard) ? std::string() : std::string("K/N with 1 <= K <= N");
        })
        ->each([options](const std::string& text) { ParseShard(text.c_str(), &options->shard); });
    CLI::Option* filesFrom = app->add_option(
        "--files-from", options->filesFrom, "convert the files listed in FILE, one path relative to IN a line (-: stdin)");
    // An empty FILE (an unset variable in a script) would convert every file instead.
    filesFrom->type_name("FILE")->check(NonEmptyPath);
    // One pattern an occurrence, so that IN and OUT behind it stay themselves.
    app->add_option("--exclude", options->exclude,
                    "pass over a file or folder whose name matches GLOB, or whose path relative to IN does when "
                    "GLOB holds a /; a folder passed over is not walked (may be given again)")
        ->type_name("GLOB")
        ->allow_extra_args(false)
        ->check([](const std::string& text) { return text.empty() ? std::string("an empty pattern") : std::string(); });
    app->add_flag("--null", options->nullSeparated, "the entries of --files-from end in NUL (find -print0)")
        ->needs(filesFrom);
    app->add_option("--report", options->report,
                    "write one JSON object a line to FILE for every file the run handles (made with its folders)")
        ->type_name("FILE")
        ->check(NonEmptyPath);
    app->add_flag("--update", options->update, "skip files whose icon exists with the picture's modification time, which each icon is given");
    app->add_flag("-q,--quiet", options->quiet, "print nothing but errors");
    app->add_flag("--keep-orientation", options->keepOrientation,
                  "ignore the EXIF orientation tag: pictures stay as stored, not turned upright");
    app->add_flag("--color-manage", options->manageColour,
                  "convert photos with an embedded ICC profile to sRGB, as colour-managed viewers show them: "
                  "for cameras set to Adobe RGB, phones that write Display P3, exports in ProPhoto RGB "
                  "(Linux build only)");
    app->add_option("--memory-budget",
                    "memory the decodes may hold at once, as 512M or 2G (default: 2G, less under a cgroup's "
                    "memory limit; Linux build only)")
        ->type_name("SIZE")
        ->check([](const std::string& text) {
            size_t bytes = 0;
            return ParseMemorySize(text.c_str(), &bytes) ? std::string() : std::string("a size, as 512M or 2G");
        })
        ->each([options](const std::string& text) { ParseMemorySize(text.c_str(), &options->memoryBudget); });
    app->add_option("IN", options->input, "a folder of JPEG files, or one picture")->required();
    app->add_option("OUT", options->output, "the output folder, or the .ico file when IN is one picture")->required();
    app->set_version_flag("--version", "tilemint-cli " TILEMINT_VERSION);
}

// Paths must fit the buffers every later step uses; a longer one would be cut
// into another path. An empty one (an unset variable in a script) would be
// taken as the current folder.
bool PathsUsable(const CliOptions& options) {
    const std::pair<const char*, const std::string*> kPaths[] = {{"IN", &options.input}, {"OUT", &options.output}};
    for (const auto& [name, path] : kPaths) {
        if (path->empty()) {
            std::fprintf(stderr, "tilemint-cli: %s is an empty path\n", name);
            return false;
        }
    }
    for (const std::string* path : {&options.input, &options.output, &options.report}) {
        if (path->size() >= kMaxPath) {
            std::fprintf(stderr, "tilemint-cli: %s: path too long\n", QuotedForLine(path->c_str()).c_str());
            return false;
        }
    }
    return true;
}

bool ColourAsked(const CliOptions& options) { return options.manageColour; }
bool BudgetAsked(const CliOptions& options) { return options.memoryBudget != 0; }

// What only the Linux build offers: the Windows build decodes with GDI+,
// which shows a picture as stored and allocates out of the budget's sight.
struct LinuxOnlyOption {
    const char* name;
    bool (*asked)(const CliOptions& options);
    bool (*offered)();
    const char* why;
};
const LinuxOnlyOption kLinuxOnlyOptions[] = {
    {"--color-manage", ColourAsked, ImagingManagesColour, "whose GDI+ decode takes pictures as stored"},
    {"--memory-budget", BudgetAsked, DecodesAreBudgeted, "whose GDI+ decodes are not budgeted"},
};

bool AskedOnlyWhatIsOffered(const CliOptions& options) {
    for (const LinuxOnlyOption& option : kLinuxOnlyOptions) {
        if (!option.asked(options) || option.offered()) continue;
        std::fprintf(stderr,
                     "tilemint-cli: %s: not offered by the Windows build, %s; the Linux build's tilemint-cli has it\n",
                     option.name, option.why);
        return false;
    }
    return true;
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
    options->jobs = DefaultJobs();
    CLI::App app{"Turns JPEG photos into 16-image Windows icons, a folder tree at a time.", "tilemint-cli"};
    DescribeOptions(&app, options);
    // CLI11 reports through exceptions; they end here and go no further.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? ParseOutcome::kExitSuccess : ParseOutcome::kUsageError;
    }
    const bool usable = PathsUsable(*options) && AskedOnlyWhatIsOffered(*options);
    return usable ? ParseOutcome::kRun : ParseOutcome::kUsageError;
}
