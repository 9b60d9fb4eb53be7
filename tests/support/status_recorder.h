// Collects what a run tells its observer: the texts, part by part, in
// order, and each failure record as its line.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "batch/conversion_job.h"

struct StatusRecorder {
    std::mutex mutex;  // the worker delivers from its own thread
    std::vector<std::pair<int, std::string>> texts;
    std::vector<std::string> failureLines;  // FormatFailureLine of each record
    // Called on the worker with each text before it is kept, for a test
    // that acts at a given text (a stop) or looks at the job then.
    std::function<void(int part, const char* text)> onText;
};

// Makes recorder the job's observer.
void RecordStatusInto(ConversionJob* job, StatusRecorder* recorder);
std::vector<std::string> TextsOfPart(StatusRecorder* recorder, int part);
std::vector<std::string> FailureLinesOf(StatusRecorder* recorder);
