// The list of files a tilemint-cli run will convert, made before the first
// conversion so that progress knows the total: a folder walked as the window
// walks it, or the one picture the user named. Nothing here converts.
#pragma once

#include <string>
#include <vector>

#include "app/cli_options.h"
#include "batch/conversion_job.h"
#include "convert/converter.h"

// A JPEG file found by the walk, as the converter takes it.
struct PlannedFile {
    std::string relativeFolder;  // empty for the input root
    std::string fileName;
};

struct CliPlan {
    std::vector<PlannedFile> files;  // in walk order
    // One named picture: its paths are given, not built from the roots.
    bool singleFile = false;
    IconPaths singlePaths;
};

// Fills the run's job (roots, mode, recurse) and the plan from the options.
// False, explained on stderr, when IN does not exist. What the walk reports
// (a path too long, a folder that cannot be listed, a link loop, two
// pictures that would share one icon) is recorded as failed in the job and
// left out.
bool PlanRun(const CliOptions& options, ConversionJob* job, CliPlan* plan);
