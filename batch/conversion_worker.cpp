#include "batch/conversion_worker.h"

#include <cstdio>
#include <string>

#include "batch/conversion_job.h"
#include "batch/folder_walker.h"
#include "convert/converter.h"
#include "convert/texts.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/temp_files.h"
#include "platform/text.h"

std::atomic<int32_t> activeWorkers{0};

namespace {

std::string Formatted(const char* format, int32_t value) {
    char text[kMaxPath];
    snprintf(text, sizeof text, format, value);
    return text;
}

void AnnounceWorkers(const ConversionJob* job, int32_t count) {
    ShowRunText(job->observer, kStatusWorkerPart, Formatted(kWorkerFormat, count).c_str());
}

}  // namespace

bool ImagingReadyForRun(ConversionJob* job) {
    if (ImagingAvailable()) return true;
    FailureRecord record;
    record.reason = FailureReason::kImagingUnavailable;
    record.ofRun = true;
    RecordFailure(job, record);
    return false;
}

void MakeOutputRoot(char* outputRoot) {
    // Without room for the separator no file below the root would fit either.
    if (!AddTrailingSeparator(outputRoot)) return;
    MakeFolderPath(outputRoot);
    RemoveTrailingSeparator(outputRoot);
}

bool PrepareOutputFolder(ConversionJob* job, char* folder) {
    MakeOutputRoot(folder);
    char icon[kMaxPath];
    if (!JoinPath(icon, folder, "a.ico")) return true;
    char tempPath[2 * kMaxPath];
    int slot = -1;
    FileError error;
    FILE* file = CreateNotedTempFile(icon, tempPath, sizeof tempPath, &slot, &error);
    if (file != nullptr) {
        std::fclose(file);
        RemoveFile(tempPath);
        ForgetTempFile(slot);
        return true;
    }
    if (job->cancel.load() != 0) return false;
    const std::string why = FileErrorText(error);
    FailureRecord record;
    record.reason = FailureReason::kCannotWrite;
    record.path = folder;
    record.shownPath = folder;
    record.detail = why.c_str();
    record.errorNumber = error.errorNumber;
    record.ofRun = true;
    RecordFailure(job, record);
    return false;
}

void ConversionThread(void* argument) {
    ConversionJob* job = static_cast<ConversionJob*>(argument);
    AnnounceWorkers(job, activeWorkers.fetch_add(1) + 1);
    ShowRunText(job->observer, kStatusFilePart, job->settings.inputRoot);
    if (!job->cancel.load() && ImagingReadyForRun(job) && PrepareOutputFolder(job, job->settings.outputRoot)) {
        job->settings.foldsCase = FolderFoldsCase(job->settings.outputRoot) ? 1 : 0;
        ConvertFolder("", job);
    }
    char text[kMaxPath];
    FormatClosingText(job, text, sizeof text);
    ShowRunText(job->observer, kStatusFilePart, text);
    AnnounceWorkers(job, activeWorkers.fetch_sub(1) - 1);
    // The job may be gone once busy is clear: what the last message needs is
    // read before.
    const RunObserver observer = job->observer;
    // The window may start the next run, with new settings, from here on.
    job->busy.store(0, std::memory_order_release);
    // Last, and without waiting: a close that waits for the run goes on.
    TellRunEnded(observer);
}

void FormatClosingText(const ConversionJob* job, char* text, size_t textSize) {
    // Each part is short; a buffer too small for the whole keeps its start.
    std::string closing = Formatted(kConvertedFormat, job->processed);
    if (job->counts.failed > 0) closing += Formatted(kFailedFormat, job->counts.failed);
    // The walk ends early only once cancel is set; the stop says so.
    if (job->cancel.load() != 0) closing += kStoppedText;
    CopyText(text, textSize, closing.c_str());
}

bool BeginRun(ConversionJob* job, ThreadStarter start) {
    if (job->settings.inputRoot[0] == '\0' || job->settings.outputRoot[0] == '\0') return false;
    job->processed = 0;
    job->counts = RunCounts{};
    job->busy.store(1);
    job->cancel.store(0);
    job->settings.recurse = 1;
    TellRunBegan(job->observer);
    if (start(ConversionThread, job)) return true;
    job->busy.store(0);
    FailureRecord record;
    record.reason = FailureReason::kNoWorker;
    record.ofRun = true;
    RecordFailure(job, record);
    return false;
}
