#include "cli/runner.h"

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/up_to_date.h"
#include "convert/converter.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/memory.h"
#include "platform/memory_budget.h"
#include "platform/path_join.h"
#include "platform/temp_files.h"
#include "platform/text.h"

namespace {

// One thread's job, and what its conversion recorded of the file under way.
struct Worker {
    ConversionJob job;
    size_t thread = 0;  // from 0, for the progress's estimate
    CliReporter* reporter = nullptr;
    bool recorded = false;  // the file under way has a record
    RunCounts finished;     // job.counts as of its last file, behind the run's endLock
    // The run's: errno's value of the first write that found the output
    // taking no more files (LeavesNoRoomToWrite); 0 until then.
    std::atomic<int>* noRoomError = nullptr;
    std::string keptProfile;  // of the file under way: its profile's description, left as stored
    FailureReason reason = FailureReason::kCannotDecode;
    std::string detail;
    std::string note;  // of the file under way, for its report when nothing failed
};

// Once the run is cancelled (an interrupt), the files under way have this
// long to finish; the decodes still running then are abandoned, and the
// run ends without the threads still busy a second later (in a library call
// that cannot be abandoned), so that it ends soon after a signal, however
// long its files would take.
constexpr auto kGraceAfterCancel = std::chrono::seconds(1);
constexpr auto kGraceAfterAbandon = std::chrono::seconds(1);
// How often the watcher looks at the cancel flag: a signal handler sets it
// and can wake no one.
constexpr auto kCancelPollInterval = std::chrono::milliseconds(20);

// What every thread of one run reads; next is the only field the workers
// change, workersEnded and each worker's finished (behind endLock) the only
// ones the waiting thread reads.
struct SharedRun {
    const CliPlan* plan = nullptr;
    const ConversionJob* runJob = nullptr;
    bool update = false;
    bool dryRun = false;
    CliReporter* reporter = nullptr;
    std::vector<EstimatedFile> estimated;  // of each file of the plan, for the time left
    std::atomic<size_t> next{0};  // the next file to take, for all threads
    std::atomic<int> noRoomError{0};  // once set, no file begins
    std::mutex endLock;
    std::condition_variable ended;
    size_t workersEnded = 0;
};

// The worker's observer: the line goes to stderr at once, the record
// into the report when the file is done. The first record of a file names
// its fate.
void NoteRecordOfFile(void* context, const FailureRecord& record) {
    auto* worker = static_cast<Worker*>(context);
    PrintFailureLine(worker->reporter, record);
    if (LeavesNoRoomToWrite(FileErrorOf(record.errorNumber))) {
        int none = 0;
        worker->noRoomError->compare_exchange_strong(none, record.errorNumber);
    }
    if (worker->recorded) return;
    worker->recorded = true;
    worker->reason = record.reason;
    worker->detail = record.detail;
}

// The worker's observer of notes: the line at once, the words into the report.
void NoteOfFile(void* context, const FileNote& note) {
    auto* worker = static_cast<Worker*>(context);
    PrintNoteLine(worker->reporter, note);
    worker->note = note.text;
}

// The worker's observer: the profile of the file under way, for its report line.
void NoteProfileOfFile(void* context, const char* description) {
    static_cast<Worker*>(context)->keptProfile = description;
}

// The picture relative to IN, on the platform's separator; IN itself for
// one picture.
std::string RelativePathOf(const CliPlan& plan, const PlannedFile& file) {
    if (plan.singleFile) return plan.singlePaths.inputPath;
    return PathInsideInput(file);
}

bool BuildPlannedPaths(const CliPlan& plan, const PlannedFile& file, const ConversionJob* job, IconPaths* paths) {
    if (plan.singleFile) {
        *paths = plan.singlePaths;
        return true;
    }
    return BuildIconPaths(job, file.relativeFolder.c_str(), file.fileName.c_str(), paths);
}

// What the report says of a file before it is converted.
ReportEntry EntryOfBegun(const CliPlan& plan, const PlannedFile& file, const IconPaths& paths, bool built,
                         const ConversionJob* job) {
    ReportEntry entry;
    entry.path = RelativePathOf(plan, file);
    if (built) entry.icon = PathInsideRoot(job->settings.outputRoot, paths.outputPath);
    entry.bytes = static_cast<int64_t>(file.sizeBytes);
    return entry;
}

ReportEntry ConvertPlannedFile(const SharedRun& run, const PlannedFile& file, const IconPaths& paths, bool built,
                               ReportEntry entry, Worker* worker) {
    ConversionJob* job = &worker->job;
    entry.planned = run.dryRun;
    const int noRoomError = run.noRoomError.load();
    if (noRoomError != 0) {
        // Every file would fail alike: each is reported, none tried.
        entry.status = FileStatus::kSkipped;
        entry.reason = &ReasonOf(FailureReason::kNotBegun);
        entry.detail = FileErrorText(FileErrorOf(noRoomError));
        ++job->counts.skipped;
        return entry;
    }
    if (run.update && built && IconIsUpToDate(paths, file.modifiedNanoseconds)) {
        entry.status = FileStatus::kSkipped;
        entry.reason = &ReasonOf(FailureReason::kUpToDate);
        ++job->counts.skipped;
        return entry;
    }
    if (run.dryRun) {
        ++job->counts.converted;  // to be converted
        return entry;
    }
    worker->recorded = false;
    worker->note.clear();
    worker->keptProfile.clear();
    const int32_t abandonedBefore = job->counts.abandoned;
    const auto start = std::chrono::steady_clock::now();
    if (run.plan->singleFile) {
        ConvertPictureFile(paths, job);
    } else {
        ConvertImageToIcon(file.relativeFolder.c_str(), file.fileName.c_str(), job);
    }
    if (job->counts.abandoned > abandonedBefore) {
        // Not the file's fault: the run was stopped while it was decoded.
        entry.status = FileStatus::kSkipped;
        entry.reason = &ReasonOf(FailureReason::kInterrupted);
        return entry;
    }
    entry.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    entry.profile = worker->keptProfile;
    if (worker->recorded) {
        entry.reason = &ReasonOf(worker->reason);
        entry.status = StatusOf(*entry.reason);
        entry.detail = worker->detail;
    } else {
        entry.detail = worker->note;
    }
    return entry;
}

// Each file's size and, under --update, whether its icon is up to date now:
// such a file is likely to cost a skip, not a conversion. The worker asks
// again when it comes to the file.
void EstimateFiles(const CliPlan& plan, bool update, const ConversionJob* job, std::vector<EstimatedFile>* estimated) {
    estimated->reserve(plan.files.size());
    for (const PlannedFile& file : plan.files) {
        IconPaths paths;
        const bool likelySkipped =
            update && BuildPlannedPaths(plan, file, job, &paths) && IconIsUpToDate(paths, file.modifiedNanoseconds);
        estimated->push_back(EstimatedFile{file.sizeBytes, likelySkipped, file.sample});
    }
}

void AddCounts(RunCounts* total, const RunCounts& part) {
    total->converted += part.converted;
    total->failed += part.failed;
    total->skipped += part.skipped;
    total->abandoned += part.abandoned;
    total->deleted += part.deleted;
    total->keptProfiles += part.keptProfiles;
}

void RunWorker(SharedRun* run, Worker* worker) {
    const std::vector<PlannedFile>& files = run->plan->files;
    while (run->runJob->cancel.load() == 0) {
        const size_t index = run->next.fetch_add(1);
        if (index >= files.size()) break;
        IconPaths paths;
        const bool built = BuildPlannedPaths(*run->plan, files[index], &worker->job, &paths);
        const char* shownPath = built ? paths.inputPath : files[index].fileName.c_str();
        ReportEntry entry = EntryOfBegun(*run->plan, files[index], paths, built, &worker->job);
        NoteFileBegun(run->reporter, worker->thread, shownPath, entry, run->estimated[index]);
        entry = ConvertPlannedFile(*run, files[index], paths, built, std::move(entry), worker);
        // Told and counted in one step: a run that ends without this thread
        // finds the file either done and counted or under way.
        const std::lock_guard<std::mutex> guard(run->endLock);
        NoteFileDone(run->reporter, worker->thread, shownPath, entry);
        worker->finished = worker->job.counts;
    }
    // The thread may go on after its last file (the calling thread without
    // threads of its own, or one that waits to be joined): what it keeps of
    // its decodes' memory would stay counted while others still wait for room.
    ReturnKeptMemory();
}

// On a thread of its own, as long as the run does not end without it.
void RunWorkerThread(SharedRun* run, Worker* worker) {
    RunWorker(run, worker);
    {
        const std::lock_guard<std::mutex> guard(run->endLock);
        ++run->workersEnded;
    }
    run->ended.notify_all();
}

// Waits for started workers to end; once the run is cancelled, for
// kGraceAfterCancel, then abandons the decodes and waits kGraceAfterAbandon
// more. False when workers are still busy then.
bool WaitForWorkers(SharedRun* run, size_t started) {
    std::unique_lock<std::mutex> lock(run->endLock);
    const auto allEnded = [run, started] { return run->workersEnded == started; };
    // A signal handler sets the cancel flag and can wake no one: it is looked at.
    while (!allEnded() && run->runJob->cancel.load() == 0) run->ended.wait_for(lock, kCancelPollInterval);
    if (run->ended.wait_for(lock, kGraceAfterCancel, allEnded)) return true;
    AbandonDecodes();
    return run->ended.wait_for(lock, kGraceAfterAbandon, allEnded);
}

// The run's threads and what they share, on the heap: a run that ends
// without its threads leaves it to them.
struct RunThreads {
    SharedRun run;
    std::vector<Worker> workers;
    std::vector<std::thread> threads;
};

// The process ends without the threads: what they finished counts, what
// they are in is interrupted, and no temporary file of theirs stays.
// threads is never freed, as they still use it until the process ends.
void EndWithoutThreads(RunThreads* threads, ConversionJob* runJob) {
    for (std::thread& thread : threads->threads) thread.detach();
    const std::lock_guard<std::mutex> guard(threads->run.endLock);
    for (const Worker& worker : threads->workers) AddCounts(&runJob->counts, worker.finished);
    runJob->counts.abandoned += static_cast<int32_t>(AbandonFilesUnderWay(threads->run.reporter));
    RemoveTempFilesUnderWay();
}

// Written before a run by the thread that starts it.
size_t runThreadLimit = SIZE_MAX;

// The option's budget, or the default less what the task's memory limit
// does not leave, for the threads this run starts.
size_t ChooseMemoryBudget(const CliOptions& options, size_t threadCount) {
    if (options.memoryBudget != 0) return options.memoryBudget;
    return BudgetUnderMemoryLimit(TaskMemoryLimit(), static_cast<int>(threadCount));
}

// Who is told of what --delete does.
struct Deleter {
    ConversionJob* runJob = nullptr;
    CliReporter* reporter = nullptr;
    bool dryRun = false;
};

void TellDeletion(void* context, const Deletion& deletion, const FileError* failure) {
    const auto* deleter = static_cast<const Deleter*>(context);
    ConversionJob* runJob = deleter->runJob;
    char path[kMaxPath];
    if (!JoinPath(path, runJob->settings.outputRoot, deletion.relativePath.c_str())) return;  // found, so it fits
    ReportEntry entry;
    entry.path = deletion.relativePath;
    entry.planned = deleter->dryRun;
    entry.reason = &ReasonOf(deletion.folder ? FailureReason::kFolderGone : FailureReason::kPictureGone);
    if (failure != nullptr) {
        const FailureReason reason = deletion.unopened ? FailureReason::kCannotOpenFolder : FailureReason::kCannotDelete;
        const std::string why = FileErrorText(*failure);
        FailureRecord record;
        record.reason = reason;
        record.path = entry.path.c_str();
        record.shownPath = path;
        record.detail = why.c_str();
        PrintFailureLine(deleter->reporter, record);
        entry.reason = &ReasonOf(reason);
        entry.detail = why;
    }
    entry.status = StatusOf(*entry.reason);
    ++(entry.status == FileStatus::kDeleted ? runJob->counts.deleted : runJob->counts.failed);
    NoteDeletion(deleter->reporter, path, entry);
}

}  // namespace

RunEnd RunPlan(const CliPlan& plan, ConversionJob* runJob, const CliOptions& options, CliReporter* reporter) {
    // A dry run's lines come in the plan's order.
    const size_t jobs = options.dryRun ? 1 : static_cast<size_t>(options.jobs);
    const size_t threadCount = std::max<size_t>(1, std::min<size_t>(jobs, plan.files.size()));
    SetMemoryBudget(ChooseMemoryBudget(options, threadCount));
    // Owned here unless the run ends without its threads: then left to them.
    auto owned = std::make_unique<RunThreads>();
    SharedRun& run = owned->run;
    run.plan = &plan;
    run.runJob = runJob;
    run.update = options.update;
    run.dryRun = options.dryRun;
    run.reporter = reporter;
    std::vector<Worker>& workers = owned->workers;
    workers = std::vector<Worker>(threadCount);
    for (size_t i = 0; i < threadCount; ++i) {
        Worker& worker = workers[i];
        worker.job.settings = runJob->settings;
        worker.job.observer.recordFailure = NoteRecordOfFile;
        worker.job.observer.noteFile = NoteOfFile;
        worker.job.observer.keptProfile = NoteProfileOfFile;
        worker.job.observer.context = &worker;
        worker.noRoomError = &run.noRoomError;
        worker.thread = i;
        worker.reporter = reporter;
    }
    EstimateFiles(plan, options.update, &workers[0].job, &run.estimated);
    StartProgress(reporter, run.estimated, threadCount);

    std::vector<std::thread>& threads = owned->threads;
    threads.reserve(threadCount);
    for (size_t i = 0; i < threadCount && i < runThreadLimit; ++i) {
        // std::thread throws when the system has no thread to give; the
        // threads already running take the remaining files.
        try {
            threads.emplace_back(RunWorkerThread, &run, &workers[i]);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (threads.empty()) {
        // Without a thread of its own, an interrupt still stops the run,
        // only without the bound on the file under way.
        RunWorker(&run, &workers[0]);
    } else if (!WaitForWorkers(&run, threads.size())) {
        EndWithoutThreads(owned.release(), runJob);
        return RunEnd{false, 0};
    }
    for (std::thread& thread : threads) thread.join();
    for (const Worker& worker : workers) AddCounts(&runJob->counts, worker.job.counts);
    return RunEnd{true, run.noRoomError.load()};
}

void LimitRunThreads(size_t most) { runThreadLimit = most; }

void RunDeletions(OrphanSearch search, ConversionJob* runJob, bool dryRun, CliReporter* reporter) {
    Deleter deleter{runJob, reporter, dryRun};
    search.dryRun = dryRun;
    search.note = TellDeletion;
    search.context = &deleter;
    DeleteOrphans(search, runJob->cancel);
}
