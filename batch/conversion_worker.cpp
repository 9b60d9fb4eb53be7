#include "batch/conversion_worker.h"

#include <cstdio>

#include "batch/conversion_job.h"
#include "batch/folder_walker.h"
#include "convert/converter.h"
#include "convert/texts.h"
#include "platform/imaging.h"

std::atomic<int32_t> activeWorkers{0};

namespace {

void AnnounceWorkers(const ConversionJob* job, int32_t count) {
    char text[kMaxPath];
    snprintf(text, sizeof text, kWorkerFormat, count);
    ShowStatusText(job->statusBar, job->statusSink, kStatusWorkerPart, text);
}

}  // namespace

bool ImagingReadyForRun(ConversionJob* job) {
    if (ImagingAvailable()) return true;
    FailureRecord record;
    record.reason = FailureReason::kImagingUnavailable;
    RecordFailure(job, record);
    return false;
}

void MakeOutputRoot(char* outputRoot) {
    // Without room for the separator no file below the root would fit either.
    if (!AddTrailingSeparator(outputRoot)) return;
    MakeFolderPath(outputRoot);
    RemoveTrailingSeparator(outputRoot);
}

void ConversionThread(void* argument) {
    ConversionJob* job = static_cast<ConversionJob*>(argument);
    AnnounceWorkers(job, activeWorkers.fetch_add(1) + 1);
    ShowStatusText(job->statusBar, job->statusSink, kStatusFilePart, job->inputRoot);
    if (!job->cancel.load() && ImagingReadyForRun(job)) {
        MakeOutputRoot(job->outputRoot);
        ConvertFolder("", job);
    }
    char text[kMaxPath];
    FormatClosingText(job, text, sizeof text);
    ShowStatusText(job->statusBar, job->statusSink, kStatusFilePart, text);
    AnnounceWorkers(job, activeWorkers.fetch_sub(1) - 1);
    // Last: the window may start the next run, with new settings, from here on.
    job->busy.store(0, std::memory_order_release);
}

void FormatClosingText(const ConversionJob* job, char* text, size_t textSize) {
    const int used = snprintf(text, textSize, kConvertedFormat, job->processed);
    if (job->failed > 0 && used > 0 && static_cast<size_t>(used) < textSize) {
        snprintf(text + used, textSize - static_cast<size_t>(used), kFailedFormat, job->failed);
    }
}

bool BeginRun(ConversionJob* job, ThreadStarter start) {
    if (job->inputRoot[0] == '\0' || job->outputRoot[0] == '\0') return false;
    job->processed = 0;
    job->failed = 0;
    job->skipped = 0;
    job->busy.store(1);
    job->cancel.store(0);
    job->recurse = 1;
    if (start(ConversionThread, job)) return true;
    job->busy.store(0);
    ShowStatusText(job->statusBar, job->statusSink, kStatusFilePart, ReasonOf(FailureReason::kNoWorker).english);
    return false;
}
