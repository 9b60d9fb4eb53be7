#include "cli/estimate.h"

#include <algorithm>

void StartEstimate(RunEstimate* estimate, uint64_t totalBytes, size_t threads) {
    *estimate = RunEstimate{};
    estimate->bytesNotBegun = totalBytes;
    estimate->underWay.resize(std::max<size_t>(threads, 1));
}

void NoteBegun(RunEstimate* estimate, size_t thread, uint64_t bytes, double nowSeconds) {
    if (thread >= estimate->underWay.size()) return;
    estimate->bytesNotBegun -= std::min(bytes, estimate->bytesNotBegun);
    estimate->underWay[thread] = FileUnderWay{bytes, nowSeconds};
}

void NoteFinished(RunEstimate* estimate, size_t thread, bool converted, double nowSeconds) {
    if (thread >= estimate->underWay.size()) return;
    const FileUnderWay file = estimate->underWay[thread];
    estimate->underWay[thread] = FileUnderWay{};
    if (!converted || file.startSeconds < 0) return;
    std::deque<ConvertedFile>& recent = estimate->recent;
    recent.push_back(ConvertedFile{nowSeconds, file.bytes, nowSeconds - file.startSeconds});
    const double windowStart = nowSeconds - kRateWindowSeconds;
    while (recent.size() > estimate->underWay.size() && recent.front().finishSeconds < windowStart) recent.pop_front();
}

double SecondsLeft(const RunEstimate& estimate, double nowSeconds) {
    uint64_t bytes = 0;
    double seconds = 0;
    for (const ConvertedFile& file : estimate.recent) {
        bytes += file.bytes;
        seconds += file.seconds;
    }
    if (bytes == 0 || seconds <= 0) return -1;
    const double secondsPerByte = seconds / static_cast<double>(bytes);
    double work = static_cast<double>(estimate.bytesNotBegun) * secondsPerByte;
    double longest = 0;
    for (const FileUnderWay& file : estimate.underWay) {
        if (file.startSeconds < 0) continue;
        const double rest =
            std::max(0.0, static_cast<double>(file.bytes) * secondsPerByte - (nowSeconds - file.startSeconds));
        work += rest;
        longest = std::max(longest, rest);
    }
    return std::max(work / static_cast<double>(estimate.underWay.size()), longest);
}
