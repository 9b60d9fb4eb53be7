#include "batch/conversion_worker.h"

#include <cstdio>

#include "batch/conversion_job.h"
#include "batch/folder_walker.h"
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
    ++job->failed;
    ShowStatusText(job->statusBar, job->statusSink, kStatusFailure, kReasonImagingUnavailable);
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
    snprintf(text, sizeof text, kConvertedFormat, job->processed);
    ShowStatusText(job->statusBar, job->statusSink, kStatusFilePart, text);
    AnnounceWorkers(job, activeWorkers.fetch_sub(1) - 1);
    // Last: the window may start the next run, with new settings, from here on.
    job->busy.store(0, std::memory_order_release);
}
