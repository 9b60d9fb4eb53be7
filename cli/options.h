// The command line of tilemint-cli: what the user asked for, checked before
// anything is read or written. Nothing here walks or converts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/selection.h"

// At most this many files at once: beyond it threads only wait on the disk.
constexpr int kMaxJobs = 256;

struct CliOptions {
    bool crop = true;  // the window also starts in Crop mode
    bool recurse = true;
    bool update = false;  // skip files whose icon has the JPEG's modification time
    bool quiet = false;   // nothing but errors
    bool keepOrientation = false;  // the EXIF orientation tag is ignored
    bool manageColour = false;     // embedded ICC profiles are converted to sRGB (the portable build only)
    int jobs = 1;         // files converted at once, 1 to kMaxJobs
    Shard shard;          // only the files of this share; 1/1 is every file
    std::string filesFrom;        // a list of relative paths to convert instead of the walk ("-": stdin)
    bool nullSeparated = false;   // the list's entries end in NUL, not in a line end
    size_t memoryBudget = 0;      // --memory-budget in bytes; 0: the default, or less under the task's limit
    std::vector<std::string> exclude;  // --exclude GLOB, each time it is given
    std::string report;           // the JSON Lines report's file; "" for none
    std::string input;    // a folder, or one picture file
    std::string output;   // a folder, or the .ico of a single file
};

enum class ParseOutcome {
    kRun,          // options are filled in
    kExitSuccess,  // --help or --version was answered
    kUsageError,   // explained on stderr
};

// The exit codes of tilemint-cli.
constexpr int kExitConverted = 0;      // every file converted or up to date
constexpr int kExitSomeFailed = 1;     // at least one file failed
constexpr int kExitUsage = 2;          // bad usage or a missing input
// After an interrupt: InterruptExitCode() (cli/interrupt.h), 130 for Ctrl-C.

// Reads a count of bytes, "512M" or "2G": digits and at most one of K, M, G
// and T (KiB to TiB, either case); false for anything else, 0, or beyond
// what a size_t holds.
bool ParseMemorySize(const char* text, size_t* bytes);

// Parses argv into options; jobs defaults to the processors this process may use.
ParseOutcome ParseCliOptions(int argc, char** argv, CliOptions* options);
