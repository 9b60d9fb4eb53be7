/*
 * Plugs a StatusRecorder into a job as its observer: two callbacks append what the run reports,
 * and the readers return copies. The recorder travels as the observer's untyped context, so it
 * must outlive the run. Its mutex guards both lists, since the worker writes them while a test
 * reads.
 */
#include "tests/support/status_recorder.h"

namespace {

void Record(void* context, int part, const char* text) {
    auto* recorder = static_cast<StatusRecorder*>(context);
    // Runs before the lock is taken, so the hook may itself call TextsOfPart without a deadlock.
    if (recorder->onText) recorder->onText(part, text);
    const std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->texts.emplace_back(part, text);
}

void RecordFailureLine(void* context, const FailureRecord& record) {
    auto* recorder = static_cast<StatusRecorder*>(context);
    const std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->failureLines.push_back(FormatFailureLine(record));
}

}  // namespace

void RecordStatusInto(ConversionJob* job, StatusRecorder* recorder) {
    job->observer = RunObserver{Record, RecordFailureLine, nullptr, recorder};
}

std::vector<std::string> TextsOfPart(StatusRecorder* recorder, int part) {
    const std::lock_guard<std::mutex> lock(recorder->mutex);
    std::vector<std::string> texts;
    for (const auto& [textPart, text] : recorder->texts) {
        if (textPart == part) texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> FailureLinesOf(StatusRecorder* recorder) {
    const std::lock_guard<std::mutex> lock(recorder->mutex);
    return recorder->failureLines;
}
