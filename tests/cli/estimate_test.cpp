// The time left of a run and the share of its work done, from a cost model
// fitted to the samples done: a fixed cost a file and a cost a byte, the
// latest files weighted most, and skips at what skips have cost.
#include "cli/estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr double kMB = 1000000;
constexpr double kW = kOlderFileWeight;

// One file of a scripted run: on which thread, when it began and ended
// (below 0: still under way at the end of the script), and how.
struct ScriptedFile {
    size_t thread;
    double megabytes;
    double begin;
    double end;
    FileOutcome outcome = FileOutcome::kConverted;
    bool likelySkipped = false;
    bool sample = true;
};

struct EstimateCase {
    const char* label;
    size_t threads;
    std::vector<ScriptedFile> files;
    double now;
    // Besides the scripted files, not begun: files of work, of these megabytes
    // each, and likely skips.
    size_t workNotBegun;
    double megabytesNotBegun;
    size_t skipsNotBegun;
    double secondsLeft;  // below 0: not known
    double shareDone;
};

const EstimateCase kEstimateCases[] = {
    {"nothing done yet: by bytes", 1, {{0, 10, 0, -1}}, 5, 3, 10, 0, -1, 0},
    {"a failed file gives no model", 1, {{0, 10, 0, 0.001, FileOutcome::kFailed}}, 1, 1, 10, 0, -1, 0.5},
    {"files alike: a cost a byte", 1, {{0, 10, 0, 2}}, 2, 4, 10, 0, 8, 0.2},
    // Through both points: 0.125 s a megabyte and 0.75 s a file.
    {"a fixed cost a file and a cost a byte", 1, {{0, 10, 0, 2}, {0, 2, 2, 3}}, 3, 4, 1, 0, 3.5, 3 / 6.5},
    {"four threads share what is left",
     4,
     {{0, 10, 0, 4}, {1, 10, 0, 4}, {2, 10, 0, 4}, {3, 10, 0, 4}},
     4, 8, 10, 0, 8, 16.0 / 48},
    {"a file under way counts what the model leaves of it", 1, {{0, 10, 0, 2}, {0, 10, 2, -1}}, 3, 1, 10, 0, 3, 0.5},
    {"a file under way past its time counts nothing", 1, {{0, 10, 0, 2}, {0, 10, 2, -1}}, 10, 1, 10, 0, 2, 4.0 / 6},
    {"the last large file is not shared among the threads",
     4,
     {{0, 10, 0, 1}, {1, 10, 0, 1}, {2, 10, 0, 1}, {3, 10, 0, 1}, {0, 50, 1, -1}},
     1, 0, 0, 0, 5, 4.0 / 9},
    {"skipped files cost what skips cost",
     1,
     {{0, 10, 0, 2}, {0, 10, 2, 2.01, FileOutcome::kSkipped, true}},
     2.01, 1, 10, 10, 2.1, 2.01 / 4.11},
    {"a skip not timed yet costs nothing", 1, {{0, 10, 0, 2}}, 2, 1, 10, 10, 2, 0.5},
    {"a likely skip that converts is work done",
     1,
     {{0, 10, 0, 2, FileOutcome::kConverted, true}},
     2, 1, 10, 0, 2, 0.5},
    {"the latest files weigh most",
     1,
     {{0, 10, 0, 4}, {0, 10, 4, 6}, {0, 10, 6, 8}},
     8, 1, 10, 0, (kW * kW * 4 + kW * 2 + 2) / (kW * kW + kW + 1),
     3 / (3 + 1.0)},
    {"sizes too alike for a fixed cost: a cost a byte",
     1,
     {{0, 10, 0, 2}, {0, 10.5, 2, 4.2}},
     4.2, 1, 1, 0, (kW * 2 + 2.2) / (kW * 10 + 10.5), 20.5 / 21.5},
    {"larger files no slower: a cost a file",
     1,
     {{0, 10, 0, 2}, {0, 2, 2, 4.5}},
     4.5, 3, 1, 0, 3 * (kW * 2 + 2.5) / (kW + 1), 0.4},
    {"a fixed cost below nothing: a cost a byte",
     1,
     {{0, 10, 0, 3}, {0, 5, 3, 4}},
     4, 1, 5, 0, 5 * (kW * 3 + 1) / (kW * 10 + 5), 15.0 / 20},
    {"the samples set the model once there are two",
     1,
     {{0, 1, 0, 10, FileOutcome::kConverted, false, false}, {0, 10, 10, 12}, {0, 10, 12, 14}},
     14, 1, 10, 0, 2, 4.2 / 6.2},
    {"before two samples, every converted file",
     1,
     {{0, 10, 0, 4, FileOutcome::kConverted, false, false}, {0, 10, 4, 6}},
     6, 1, 10, 0, (kW * 4 + 2) / (kW + 1), 2.0 / 3},
};

struct ScriptEvent {
    double at;
    bool begins;
    const ScriptedFile* file;
};

EstimatedFile EstimatedOf(const ScriptedFile& file) {
    return EstimatedFile{static_cast<uint64_t>(file.megabytes * kMB), file.likelySkipped, file.sample};
}

RunEstimate EstimateAfter(const EstimateCase& c) {
    std::vector<EstimatedFile> files(c.workNotBegun, EstimatedFile{static_cast<uint64_t>(c.megabytesNotBegun * kMB)});
    files.insert(files.end(), c.skipsNotBegun, EstimatedFile{static_cast<uint64_t>(c.megabytesNotBegun * kMB), true});
    std::vector<ScriptEvent> events;
    for (const ScriptedFile& file : c.files) {
        files.push_back(EstimatedOf(file));
        events.push_back({file.begin, true, &file});
        if (file.end >= 0) events.push_back({file.end, false, &file});
    }
    // A thread's file ends before its next begins at the same moment.
    std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) {
        return a.at < b.at || (a.at == b.at && !a.begins && b.begins);
    });
    RunEstimate estimate;
    StartEstimate(&estimate, files, c.threads);
    for (const ScriptEvent& event : events) {
        if (event.begins) {
            NoteBegun(&estimate, event.file->thread, EstimatedOf(*event.file), event.at);
        } else {
            NoteFinished(&estimate, event.file->thread, event.file->outcome, event.at);
        }
    }
    return estimate;
}

TEST(RunEstimate, SecondsLeftAndShareDoneFromTheCostModelOfTheFilesDone) {
    for (const EstimateCase& c : kEstimateCases) {
        SCOPED_TRACE(c.label);
        const RunEstimate estimate = EstimateAfter(c);
        const double seconds = SecondsLeft(estimate, c.now);
        if (c.secondsLeft < 0) {
            EXPECT_LT(seconds, 0);
        } else {
            EXPECT_NEAR(seconds, c.secondsLeft, 1e-6);
        }
        EXPECT_NEAR(ShareOfWorkDone(estimate, c.now), c.shareDone, 1e-6);
    }
}

}  // namespace
