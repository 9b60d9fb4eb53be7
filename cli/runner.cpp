#include "cli/runner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/converter.h"
#include "platform/text.h"

namespace {

// What every thread of one run reads; next is the only field they change.
struct SharedRun {
    const CliPlan* plan = nullptr;
    const ConversionJob* runJob = nullptr;
    bool update = false;
    CliReporter* reporter = nullptr;
    std::atomic<size_t> next{0};  // the next file to take, for all threads
};

void CopyRunSettings(const ConversionJob& from, ConversionJob* to) {
    to->recurse = from.recurse;
    CopyText(to->inputRoot, sizeof to->inputRoot, from.inputRoot);
    CopyText(to->outputRoot, sizeof to->outputRoot, from.outputRoot);
    to->crop = from.crop;
    to->keepOrientation = from.keepOrientation;
    to->manageColour = from.manageColour;
    to->statusSink = from.statusSink;
    to->failureSink = from.failureSink;
}

bool BuildPlannedPaths(const CliPlan& plan, const PlannedFile& file, const ConversionJob* job, IconPaths* paths) {
    if (plan.singleFile) {
        *paths = plan.singlePaths;
        return true;
    }
    return BuildIconPaths(job, file.relativeFolder.c_str(), file.fileName.c_str(), paths);
}

// An icon no older than its picture, to the file system's finest step.
// Only a regular file is an icon: a folder in its place is not up to date
// (writing then fails and says so), nor is an icon whose picture is gone or
// no regular file (converting says which).
bool IconIsUpToDate(const IconPaths& paths) {
    const int64_t iconTime = FileModifiedNanoseconds(paths.outputPath);
    const int64_t pictureTime = FileModifiedNanoseconds(paths.inputPath);
    return iconTime != 0 && pictureTime != 0 && iconTime >= pictureTime;
}

FileOutcome ConvertPlannedFile(const SharedRun& run, const PlannedFile& file, const IconPaths& paths, bool built,
                               ConversionJob* job) {
    if (run.update && built && IconIsUpToDate(paths)) return FileOutcome::kSkipped;
    const int32_t failedBefore = job->failed;
    if (run.plan->singleFile) {
        ConvertPictureFile(paths, job);
    } else {
        ConvertImageToIcon(file.relativeFolder.c_str(), file.fileName.c_str(), job);
    }
    return job->failed > failedBefore ? FileOutcome::kFailed : FileOutcome::kConverted;
}

void RunWorker(SharedRun* run, ConversionJob* job) {
    const std::vector<PlannedFile>& files = run->plan->files;
    while (run->runJob->cancel.load() == 0) {
        const size_t index = run->next.fetch_add(1);
        if (index >= files.size()) break;
        IconPaths paths;
        const bool built = BuildPlannedPaths(*run->plan, files[index], job, &paths);
        const char* shownPath = built ? paths.inputPath : files[index].fileName.c_str();
        NoteFileBegun(run->reporter, shownPath);
        const FileOutcome outcome = ConvertPlannedFile(*run, files[index], paths, built, job);
        NoteFileDone(run->reporter, shownPath, outcome);
    }
}

}  // namespace

void RunPlan(const CliPlan& plan, ConversionJob* runJob, bool update, int jobs, CliReporter* reporter) {
    const size_t threadCount = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(jobs), plan.files.size()));
    SharedRun run;
    run.plan = &plan;
    run.runJob = runJob;
    run.update = update;
    run.reporter = reporter;
    std::vector<ConversionJob> workerJobs(threadCount);
    for (ConversionJob& job : workerJobs) CopyRunSettings(*runJob, &job);

    std::vector<std::thread> threads;
    threads.reserve(threadCount - 1);
    for (size_t i = 1; i < threadCount; ++i) {
        // std::thread throws when the system has no thread to give; the
        // threads already running, and this one, take the remaining files.
        try {
            threads.emplace_back(RunWorker, &run, &workerJobs[i]);
        } catch (const std::system_error&) {
            break;
        }
    }
    RunWorker(&run, &workerJobs[0]);
    for (std::thread& thread : threads) thread.join();
}
