// The time left of a run, from the sizes of the files done, under way and
// not begun and the time the done ones took.
#include "cli/estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint64_t kMB = 1000000;

// One file of a scripted run: on which thread, when it began and ended
// (below 0: still under way at the end of the script).
struct ScriptedFile {
    size_t thread;
    uint64_t bytes;
    double begin;
    double end;
    bool converted;
};

struct EstimateCase {
    const char* label;
    size_t threads;
    uint64_t bytesNotBegun;  // besides the scripted files
    std::vector<ScriptedFile> files;
    double now;
    double expected;  // below 0: not known
};

const EstimateCase kEstimateCases[] = {
    {"nothing done yet", 1, 40 * kMB, {{0, 10 * kMB, 0, -1, true}}, 5, -1},
    {"a failed file gives no rate", 1, 10 * kMB, {{0, 1000, 0, 0.001, false}}, 1, -1},
    {"one thread", 1, 40 * kMB, {{0, 10 * kMB, 0, 2, true}}, 2, 8},
    {"four threads share what is left",
     4,
     80 * kMB,
     {{0, 10 * kMB, 0, 4, true}, {1, 10 * kMB, 0, 4, true}, {2, 10 * kMB, 0, 4, true}, {3, 10 * kMB, 0, 4, true}},
     4,
     8},
    {"a file under way counts what its size leaves of it",
     1,
     20 * kMB,
     {{0, 10 * kMB, 0, 2, true}, {0, 10 * kMB, 2, -1, true}},
     3,
     5},
    {"a file under way past its time counts nothing",
     1,
     10 * kMB,
     {{0, 10 * kMB, 0, 2, true}, {0, 10 * kMB, 2, -1, true}},
     10,
     2},
    {"the last large file is not shared among the threads",
     4,
     0,
     {{0, 10 * kMB, 0, 1, true},
      {1, 10 * kMB, 0, 1, true},
      {2, 10 * kMB, 0, 1, true},
      {3, 10 * kMB, 0, 1, true},
      {0, 50 * kMB, 1, -1, true}},
     1,
     5},
    // Without the window the slow first file would make it 18 s.
    {"files finished long before the last leave the rate",
     1,
     50 * kMB,
     {{0, 1 * kMB, 0, 10, true}, {0, 30 * kMB, 10, 16, true}, {0, 30 * kMB, 16, 22, true}},
     22,
     10},
};

struct ScriptEvent {
    double at;
    bool begins;
    const ScriptedFile* file;
};

double EstimateAfter(const EstimateCase& c) {
    uint64_t totalBytes = c.bytesNotBegun;
    std::vector<ScriptEvent> events;
    for (const ScriptedFile& file : c.files) {
        totalBytes += file.bytes;
        events.push_back({file.begin, true, &file});
        if (file.end >= 0) events.push_back({file.end, false, &file});
    }
    // A thread's file ends before its next begins at the same moment.
    std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) {
        return a.at < b.at || (a.at == b.at && !a.begins && b.begins);
    });
    RunEstimate estimate;
    StartEstimate(&estimate, totalBytes, c.threads);
    for (const ScriptEvent& event : events) {
        if (event.begins) {
            NoteBegun(&estimate, event.file->thread, event.file->bytes, event.at);
        } else {
            NoteFinished(&estimate, event.file->thread, event.file->converted, event.at);
        }
    }
    return SecondsLeft(estimate, c.now);
}

TEST(SecondsLeft, FromTheBytesLeftAtTheRateOfTheFilesConvertedLately) {
    for (const EstimateCase& c : kEstimateCases) {
        SCOPED_TRACE(c.label);
        const double seconds = EstimateAfter(c);
        if (c.expected < 0) {
            EXPECT_LT(seconds, 0);
        } else {
            EXPECT_NEAR(seconds, c.expected, 1e-9);
        }
    }
}

}  // namespace
