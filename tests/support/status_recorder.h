// Collects the texts a run delivers, part by part, in order.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "batch/conversion_job.h"

struct StatusRecorder {
    std::mutex mutex;  // the worker delivers from its own thread
    std::vector<std::pair<int, std::string>> texts;
};

// Points the job's status sink at recorder.
void RecordStatusInto(ConversionJob* job, StatusRecorder* recorder);
std::vector<std::string> TextsOfPart(StatusRecorder* recorder, int part);
