// The list of files a tilemint-cli run will convert, made before the first
// conversion so that progress knows the total: a folder walked as the window
// walks it (or the files of a list), the run's share of it, largest first; or
// the one picture the user named. Nothing here converts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "batch/conversion_job.h"
#include "convert/converter.h"

// A JPEG file found by the walk, as the converter takes it.
struct PlannedFile {
    std::string relativeFolder;  // empty for the input root
    std::string fileName;
    uint64_t sizeBytes = 0;
    // As the plan asked it with the size (the same question), 0 where it
    // did not: --update's verdict then asks.
    int64_t modifiedNanoseconds = 0;
    // Drawn from across the sizes still to come, for the time left to be
    // fitted on files like the whole run's.
    bool sample = false;
};

constexpr size_t kSampleEvery = 3;

struct CliPlan {
    // Largest first, so that a large photo does not finish last alone; files
    // of one size in walk (or list) order. But every kSampleEvery-th file is a
    // sample: the one at a point of the sizes still to come that steps on by
    // the golden ratio's fraction each time, so that the samples spread over
    // all the sizes from the run's start while the order stays one for one
    // tree.
    std::vector<PlannedFile> files;
    // One named picture: its paths are given, not built from the roots.
    bool singleFile = false;
    IconPaths singlePaths;
};

// The file's path relative to IN, on the platform's separator.
std::string PathInsideInput(const PlannedFile& file);

// Fills the run's job (roots, mode, recurse) and the plan from the options.
// False, explained on stderr, when IN does not exist, when the list cannot be
// read, or when a share or a list is asked of one picture. What the walk
// reports (a path too long, a folder that cannot be listed, a link loop, two
// pictures that would share one icon) and what a list holds amiss (a file
// missing or outside IN, an entry too long or with a NUL byte in its line,
// two entries that would share one icon) is recorded as failed in the job
// and left out; of a share, only the records that are the share's own, by
// the hash of their paths. A list still being read when the job is cancelled is taken
// as far as it was read.
bool PlanRun(const CliOptions& options, ConversionJob* job, CliPlan* plan);

