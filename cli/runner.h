// The parallel part of tilemint-cli: N threads take the planned files in
// order, each with a ConversionJob of its own, so that nothing a conversion
// owns is shared. The output does not depend on N.
#pragma once

#include <vector>

#include "cli/orphans.h"
#include "cli/plan.h"
#include "cli/reporter.h"
#include "batch/conversion_job.h"

// Converts the plan's files with jobs threads of their own, while the
// calling thread waits, under the memory budget of options (or, without one,
// of the task's memory limit for that many threads). runJob holds the roots and the mode, and its cancel, once set,
// stops every thread before its next file; its counts take in those of every
// file. With update, a file whose icon exists and is not older than the
// picture is skipped. A dry run, on one thread, tells each file's fate as
// planned and converts none; its counts are what the run would do. Once a
// write finds the output taking no more files (no space left, read-only,
// over quota), the files under way finish or fail and every file not begun
// is reported skipped, "not begun".
struct RunEnd {
    // False when the run was cancelled and threads were still in their files
    // two seconds later: their files are reported as interrupted, their
    // temporary files removed, and the threads still run, so the caller ends
    // the process without waiting for them (std::_Exit).
    bool threadsEnded = true;
    int noRoomError = 0;  // errno's value that stopped the run; 0 for none
};
RunEnd RunPlan(const CliPlan& plan, ConversionJob* runJob, const CliOptions& options, CliReporter* reporter);

// The most threads the runs that follow may start, as though the system had
// no more to give; 0: the run converts on the calling thread, as when none
// can be started. Unlimited unless set; for tests of that path.
void LimitRunThreads(size_t most);

// Removes what --delete finds (DeleteOrphans of search, below runJob's
// output root), each told to the reporter and counted in runJob's counts; a
// dry run removes nothing and tells each as planned. Stops once runJob's
// cancel is set.
void RunDeletions(OrphanSearch search, ConversionJob* runJob, bool dryRun, CliReporter* reporter);
