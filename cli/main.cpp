// tilemint-cli: converts a folder tree of JPEG photos (or one photo) into
// 16-image icons, several files at once, with progress and a summary.
#include <algorithm>
#include <cstdio>

#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/plan.h"
#include "cli/process_guard.h"
#include "cli/reporter.h"
#include "cli/runner.h"
#include "batch/conversion_worker.h"
#include "platform/imaging.h"
#include "platform/memory.h"
#include "platform/memory_budget.h"

namespace {

int ExitCodeFor(const CliReporter& reporter, const RunCounts& counts) {
    if (WasInterrupted()) {
        const size_t notBegun = reporter.total - reporter.done;
        std::fprintf(stderr, "tilemint-cli: interrupted, %zu files not converted\n", notBegun);
        return InterruptExitCode();
    }
    return counts.failed == 0 ? kExitConverted : kExitSomeFailed;
}

// After the run: the icons whose picture is gone, and the folders that
// leaves empty, in the run's share.
void DeleteOrphans(const CliOptions& options, ConversionJob* job, CliReporter* reporter) {
    OrphanSearch search;
    search.inputRoot = job->inputRoot;
    search.outputRoot = job->outputRoot;
    search.recurse = options.recurse;
    search.shard = options.shard;
    RunDeletions(FindDeletions(search, job->cancel), job, options.dryRun, reporter);
}

// The option's budget, or the default less what the task's memory limit
// does not leave, for the jobs this run starts.
size_t ChooseMemoryBudget(const CliOptions& options, size_t fileCount) {
    if (options.memoryBudget != 0) return options.memoryBudget;
    const size_t jobs = std::clamp<size_t>(fileCount, 1, static_cast<size_t>(options.jobs));
    return BudgetUnderMemoryLimit(TaskMemoryLimit(), static_cast<int>(jobs));
}

int PlanAndConvert(ConversionJob* job, const CliOptions& options, CliReporter* reporter) {
    CliPlan plan;
    if (!PlanRun(options, job, &plan)) return kExitUsage;
    SetMemoryBudget(ChooseMemoryBudget(options, plan.files.size()));

    StartImaging();
    if (ImagingReadyForRun(job)) {
        // As the window does, also for a tree without pictures.
        if (!plan.singleFile && !options.dryRun && job->cancel.load() == 0) MakeOutputRoot(job->outputRoot);
        RunPlan(plan, job, options, reporter);
        if (options.deleteOrphans && job->cancel.load() == 0) DeleteOrphans(options, job, reporter);
    }
    StopImaging();

    // The job's counts: what planning found, and every file's outcome.
    PrintSummary(reporter, job->counts);
    return ExitCodeFor(*reporter, job->counts);
}

int RunCli(const CliOptions& options) {
    CliReporter reporter;
    if (IsStdoutReport(options.report)) reporter.out = stderr;
    SetUpReporter(&reporter, options.quiet, options.dryRun, options.deleteOrphans);
    // The report is made before the walk, which records in it too.
    if (!options.report.empty() && !OpenReportFile(&reporter.report, options.report)) return kExitUsage;
    ConversionJob job;
    job.observer = ReporterObserver(&reporter);
    CatchInterrupts(&job.cancel);
    int exitCode = PlanAndConvert(&job, options, &reporter);
    ReleaseInterrupts();  // before job goes: an interrupt from here on may not reach it
    CloseReportFile(&reporter.report);
    // A report that lacks lines is no clean run.
    if (exitCode == kExitConverted && reporter.report.broken) exitCode = kExitSomeFailed;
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
