#include "tests/support/status_recorder.h"

namespace {

void Record(void* context, int part, const char* text) {
    auto* recorder = static_cast<StatusRecorder*>(context);
    const std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->texts.emplace_back(part, text);
}

}  // namespace

void RecordStatusInto(ConversionJob* job, StatusRecorder* recorder) {
    job->statusSink.callback = Record;
    job->statusSink.context = recorder;
}

std::vector<std::string> TextsOfPart(StatusRecorder* recorder, int part) {
    const std::lock_guard<std::mutex> lock(recorder->mutex);
    std::vector<std::string> texts;
    for (const auto& [textPart, text] : recorder->texts) {
        if (textPart == part) texts.push_back(text);
    }
    return texts;
}
