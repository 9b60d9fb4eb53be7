// The time a tilemint-cli run has left and the share of its work done, from
// a cost model fitted as the run goes: each converted file's seconds as a
// fixed cost a file plus a cost a byte (least squares, the latest files
// weighted most), and each skipped one's as what skips have cost. The model
// is applied to the files not begun and under way. It is fitted on the
// plan's samples, drawn from across the sizes: the largest files go first,
// and a line through them alone says little of the small ones' fixed cost.
// Nothing here reads a clock or draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Each file fitted leaves the weight of every earlier one times this: about
// the last fifty set the model.
constexpr double kOlderFileWeight = 0.98;
// Until this many samples are converted, every converted file fits the model.
constexpr size_t kLeastSamples = 2;

// A file as the estimate knows it before it is done.
struct EstimatedFile {
    uint64_t bytes = 0;
    bool likelySkipped = false;  // under --update, its icon was up to date when the run began
    bool sample = false;         // one of the plan's samples
};

enum class FileOutcome { kConverted, kSkipped, kFailed };

struct FileUnderWay {
    EstimatedFile file;
    double startSeconds = -1;  // below 0: the thread has no file
};

// The weighted sums of the least-squares fit of seconds on bytes.
struct CostFit {
    double weight = 0;
    double bytes = 0;
    double seconds = 0;
    double bytesSquared = 0;
    double bytesTimesSeconds = 0;
};

// A file's seconds as fixed + perByte * bytes.
struct CostModel {
    double fixedSeconds = 0;
    double secondsPerByte = 0;
};

// Times are seconds since the run began, as the caller counts them. Of the
// files not begun, what the model needs: how many and their bytes.
struct RunEstimate {
    size_t workNotBegun = 0;
    double bytesNotBegun = 0;
    size_t skipsNotBegun = 0;
    size_t workDone = 0;  // converted or failed: each counts as a file of work
    double bytesDone = 0;
    size_t skipsDone = 0;
    std::vector<FileUnderWay> underWay;  // one for each thread
    CostFit samples;                     // of the converted samples
    size_t samplesFitted = 0;
    CostFit converted;                   // of every converted file
    double skipSeconds = 0;              // the skipped files' seconds, and their count
    size_t skipsTimed = 0;
};

void StartEstimate(RunEstimate* estimate, const std::vector<EstimatedFile>& files, size_t threads);

// thread counts from 0, below the threads given to StartEstimate.
void NoteBegun(RunEstimate* estimate, size_t thread, const EstimatedFile& file, double nowSeconds);
// Only converted files fit the model (a failed one may end at its first
// bytes), and only skipped ones the cost of a skip.
void NoteFinished(RunEstimate* estimate, size_t thread, FileOutcome outcome, double nowSeconds);

// The model of the converted files so far; false while none has been timed.
// Sizes too alike to tell a fixed cost from a cost a byte give a cost a
// byte alone.
bool FitCostModel(const CostFit& fit, CostModel* model);

// The fit the model comes from: the samples', once there are kLeastSamples.
const CostFit& FitInUse(const RunEstimate& estimate);

// Seconds left, or below 0 while no converted file has given a model: the
// work of the files not begun shared among the threads, and each file under
// way for what the model leaves of it; never less than the longest of those
// alone.
double SecondsLeft(const RunEstimate& estimate, double nowSeconds);

// The share (0 to 1) of the run's estimated work done: the model applied to
// every file, done, under way and not begun; by bytes while there is no
// model.
double ShareOfWorkDone(const RunEstimate& estimate, double nowSeconds);
