// The command line of tilemint-cli: what the user asked for, checked before
// anything is read or written, and the one table of its options that the
// parser, the help and the shell completions are all made from. Nothing here
// walks or converts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/selection.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

// At most this many files at once: beyond it threads only wait on the disk.
constexpr int kMaxJobs = 256;

struct CliOptions {
    bool crop = true;  // the window also starts in Crop mode
    bool recurse = true;
    bool update = false;  // skip files whose icon has the JPEG's modification time
    bool deleteOrphans = false;  // --delete: own icons whose picture is gone are removed after the run
    bool dryRun = false;         // the run planned and told, nothing written
    bool quiet = false;   // nothing but errors
    bool verbose = false;  // the files skipped get a line too
    bool keepOrientation = false;  // the EXIF orientation tag is ignored
    bool manageColour = false;     // embedded ICC profiles are converted to sRGB
    int jobs = 1;         // files converted at once, 1 to kMaxJobs
    Shard shard;          // only the files of this share; 1/1 is every file
    std::string filesFrom;        // a list of relative paths to convert instead of the walk ("-": stdin)
    bool nullSeparated = false;   // the list's entries end in NUL, not in a line end
    std::vector<std::string> exclude;  // --exclude GLOB, each time it is given
    size_t memoryBudget = 0;      // --memory-budget in bytes; 0: the default, or less under the task's limit
    std::string report;           // the JSON Lines report's file; "" for none
    std::string input;    // a folder, or one picture file
    std::string output;   // a folder, or the .ico of a single file
};

// The help's sections, in the order it shows them.
enum class OptionGroup { kWhat, kHow, kOutput, kLimits, kOther };

// What a shell offers for an option's value.
enum class ValueKind {
    kNone,  // a flag: no value
    kPath,  // a file's name, completed from the file system
    kText,  // anything else: the value's name is shown as a hint
};

// One option of tilemint-cli.
struct OptionSpec {
    const char* shortName;  // "-j", or null
    const char* longName;   // "--jobs"
    ValueKind value;
    const char* valueName;  // "N", "K/N", "FILE"; null for a flag
    OptionGroup group;
    const char* brief;     // what it does, for the help and the completions
    const char* details;   // the help's words after brief ("" for none), as ", 1 to 256" (made from kMaxJobs)
    const char* excludes;  // the long option it cannot go with, or null
    const char* needs;     // the long option it needs, or null
    // Adds the option to the parser under names ("-j,--jobs"), bound to options.
    CLI::Option* (*add)(CLI::App* app, const std::string& names, CliOptions* options);
    // Each time it is given adds a value (--exclude); of any other option
    // given again the last wins, as in GNU tools.
    bool addsUp = false;
};

// The operands, IN and OUT: their name and what they are.
struct OperandSpec {
    const char* name;
    const char* brief;
};

extern const OptionSpec kOptionSpecs[];
extern const size_t kOptionSpecCount;
extern const OperandSpec kOperandSpecs[];
extern const size_t kOperandSpecCount;

enum class ParseOutcome {
    kRun,          // options are filled in
    kExitSuccess,  // --help or --version was answered
    kUsageError,   // explained on stderr
};

// The exit codes of tilemint-cli.
constexpr int kExitConverted = 0;   // every file converted or up to date
constexpr int kExitSomeFailed = 1;  // at least one file failed
constexpr int kExitUsage = 2;       // bad usage or a missing input
// After an interrupt: InterruptExitCode() (cli/interrupt.h), 130 for Ctrl-C.

// Reads a count of bytes, "512M" or "2G": digits and at most one of K, M, G
// and T (KiB to TiB, either case); false for anything else, 0, or beyond
// what a size_t holds.
bool ParseMemorySize(const char* text, size_t* bytes);

// Parses argv into options as getopt_long reads a command line: "--" ends
// the options, an option given again takes the last value, an on/off option
// takes none ("--update=yes" is refused). jobs defaults to the processors
// this process may use. A run's --exclude patterns that can never match are
// warned of on stderr, once each.
ParseOutcome ParseCliOptions(int argc, char** argv, CliOptions* options);

// A usage error as GNU tools write one, on stderr: "tilemint-cli: what" and
// the line that points to --help.
void PrintUsageError(const std::string& what);
