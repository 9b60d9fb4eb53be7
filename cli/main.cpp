// tilemint-cli: converts a folder tree of JPEG photos (or one photo) into
// 16-image icons, several files at once, with progress and a summary.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/error_line.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/plan.h"
#include "cli/process_guard.h"
#include "cli/reporter.h"
#include "cli/runner.h"
#include "batch/conversion_worker.h"
#include "platform/imaging.h"
#include "platform/stream_writes.h"
#include "platform/text.h"

namespace {

int ExitCodeFor(const CliReporter& reporter, const RunCounts& counts, const CliPlan& plan) {
    if (WasInterrupted()) {
        // The plan's files that are not through; those passed over before
        // the run count in done, but were never the plan's.
        const size_t notBegun = plan.files.size() - (reporter.done - reporter.passedOver);
        PrintErrorLine("interrupted, " + std::to_string(notBegun) + (notBegun == 1 ? " file" : " files") +
                       " not converted");
        return InterruptExitCode();
    }
    return counts.failed == 0 ? kExitConverted : kExitSomeFailed;
}

// After the run: the icons whose picture is gone, and the folders that
// leaves empty, in the run's share.
void DeleteOrphans(const CliOptions& options, ConversionJob* job, CliReporter* reporter) {
    OrphanSearch search;
    search.inputRoot = job->settings.inputRoot;
    search.outputRoot = job->settings.outputRoot;
    search.recurse = options.recurse;
    search.shard = options.shard;
    search.exclude = &options.exclude;
    search.foldsCase = job->settings.foldsCase != 0;
    RunDeletions(search, job, options.dryRun, reporter);
}

// The folder that takes the icons is made and tried before the first
// decode; a failure there is the run's one line, exit 2.
bool PrepareOutput(ConversionJob* job, const CliPlan& plan) {
    if (!plan.singleFile) return PrepareOutputFolder(job, job->settings.outputRoot);
    char folder[kMaxPath];
    CopyText(folder, sizeof folder, plan.singlePaths.outputFolder);
    return PrepareOutputFolder(job, folder);
}

// ended: false when the run ended without threads still in their files
// (RunPlan), which the process then ends without; they still read the plan,
// which is the caller's for that reason.
int PlanAndConvert(ConversionJob* job, const CliOptions& options, CliReporter* reporter, CliPlan* planned,
                   bool* ended) {
    CliPlan& plan = *planned;
    if (!PlanRun(options, job, &plan)) return kExitUsage;

    StartImaging();
    RunEnd end;
    if (ImagingReadyForRun(job) && job->cancel.load() == 0) {
        // As the window does, also for a tree without pictures.
        if (!options.dryRun && !PrepareOutput(job, plan) && job->cancel.load() == 0) {
            StopImaging();
            return kExitUsage;
        }
        end = RunPlan(plan, job, options, reporter);
        if (end.threadsEnded && options.deleteOrphans && job->cancel.load() == 0) DeleteOrphans(options, job, reporter);
    }
    *ended = end.threadsEnded;
    if (*ended) StopImaging();  // not under threads still decoding

    // The job's counts: what planning found, and every file's outcome.
    PrintSummary(reporter, job->counts, end.noRoomError);
    return ExitCodeFor(*reporter, job->counts, plan);
}

int RunCli(const CliOptions& options) {
    CliReporter reporter;
    if (IsStdoutReport(options.report)) reporter.out = stderr;
    SetUpReporter(&reporter, options.quiet, options.verbose, options.dryRun, options.deleteOrphans);
    // Opened and locked before the walk, whose records it keeps.
    if (!options.report.empty() && !OpenReportFile(&reporter.report, options.report)) return kExitUsage;
    ConversionJob job;
    job.observer = ReporterObserver(&reporter);
    CatchInterrupts(&job.cancel);
    WatchStopForWrites(&job.cancel);
    CliPlan plan;
    bool ended = true;
    int exitCode = PlanAndConvert(&job, options, &reporter, &plan, &ended);
    ReleaseInterrupts();  // before job goes: an interrupt from here on may not reach it
    WatchStopForWrites(nullptr);
    CloseReportFile(&reporter.report);
    // A report that lacks lines is no clean run.
    if (exitCode == kExitConverted && reporter.report.broken) exitCode = kExitSomeFailed;
    if (!ended) {
        // Threads still in a library call: nothing may be torn down under them.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    if (!GuardProcess()) return kExitUsage;
    CliOptions options;
    switch (ParseCliOptions(argc, argv, &options)) {
        case ParseOutcome::kRun: return RunCli(options);
        case ParseOutcome::kExitSuccess: return kExitConverted;
        case ParseOutcome::kUsageError: break;
    }
    return kExitUsage;
}
