/*
 * Predicts how long a run still needs and what share of it is done, learning from the files
 * finished so far. StartEstimate counts the whole list as not begun, NoteBegun moves a file into
 * its thread's slot, and NoteFinished empties the slot and feeds the file's size and time to a
 * running fit. SecondsLeft and ShareOfWorkDone turn the fit into a cost per file plus a cost per
 * byte and price the counts with it. The caller supplies every time, so all must come from one
 * clock.
 */
#include "cli/estimate.h"

#include <algorithm>

namespace {

// Below this spread of sizes (a standard deviation of a tenth of the mean)
// the fit cannot tell a fixed cost from a cost a byte.
constexpr double kLeastSizeSpread = 0.1;

double SecondsOfSkip(const RunEstimate& estimate) {
    return estimate.skipsTimed == 0 ? 0 : estimate.skipSeconds / static_cast<double>(estimate.skipsTimed);
}

double CostOf(const CostModel& model, double skipSeconds, const EstimatedFile& file) {
    if (file.likelySkipped) return skipSeconds;
    return model.fixedSeconds + model.secondsPerByte * static_cast<double>(file.bytes);
}

// All five sums age by the same factor, so dividing by weight still gives true weighted means; a
// file's share shrinks by kOlderFileWeight with each later one.
void AddToFit(CostFit* fit, double bytes, double seconds) {
    fit->weight = fit->weight * kOlderFileWeight + 1;
    fit->bytes = fit->bytes * kOlderFileWeight + bytes;
    fit->seconds = fit->seconds * kOlderFileWeight + seconds;
    fit->bytesSquared = fit->bytesSquared * kOlderFileWeight + bytes * bytes;
    fit->bytesTimesSeconds = fit->bytesTimesSeconds * kOlderFileWeight + bytes * seconds;
}

// What is done and what is left of the run, in a thread's seconds.
struct Work {
    double done = 0;
    double left = 0;
    double longestUnderWay = 0;
};

Work WorkOf(const RunEstimate& estimate, const CostModel& model, double skipSeconds, double nowSeconds) {
    Work work;
    work.done = model.fixedSeconds * static_cast<double>(estimate.workDone) + model.secondsPerByte * estimate.bytesDone +
                skipSeconds * static_cast<double>(estimate.skipsDone);
    work.left = model.fixedSeconds * static_cast<double>(estimate.workNotBegun) +
                model.secondsPerByte * estimate.bytesNotBegun + skipSeconds * static_cast<double>(estimate.skipsNotBegun);
    for (const FileUnderWay& underWay : estimate.underWay) {
        // A negative start marks a thread with no file.
        if (underWay.startSeconds < 0) continue;
        const double cost = CostOf(model, skipSeconds, underWay.file);
        // Clamped to the file's cost, so an overdue file never makes the work left negative: one
        // priced at 4 s and begun 6 s ago counts 4 done, 0 left.
        const double spent = std::min(cost, std::max(0.0, nowSeconds - underWay.startSeconds));
        work.done += spent;
        work.left += cost - spent;
        work.longestUnderWay = std::max(work.longestUnderWay, cost - spent);
    }
    return work;
}

}  // namespace

void StartEstimate(RunEstimate* estimate, const std::vector<EstimatedFile>& files, size_t threads) {
    *estimate = RunEstimate{};
    for (const EstimatedFile& file : files) {
        if (file.likelySkipped) {
            ++estimate->skipsNotBegun;
        } else {
            ++estimate->workNotBegun;
            estimate->bytesNotBegun += static_cast<double>(file.bytes);
        }
    }
    // At least one slot, because SecondsLeft divides by their number.
    estimate->underWay.resize(std::max<size_t>(threads, 1));
}

void NoteBegun(RunEstimate* estimate, size_t thread, const EstimatedFile& file, double nowSeconds) {
    if (thread >= estimate->underWay.size()) return;
    if (file.likelySkipped) {
        // The count is unsigned; taking at most what it holds keeps it from wrapping below zero.
        estimate->skipsNotBegun -= std::min<size_t>(estimate->skipsNotBegun, 1);
    } else {
        estimate->workNotBegun -= std::min<size_t>(estimate->workNotBegun, 1);
        estimate->bytesNotBegun = std::max(0.0, estimate->bytesNotBegun - static_cast<double>(file.bytes));
    }
    estimate->underWay[thread] = FileUnderWay{file, nowSeconds};
}

void NoteFinished(RunEstimate* estimate, size_t thread, FileOutcome outcome, double nowSeconds) {
    if (thread >= estimate->underWay.size()) return;
    const FileUnderWay underWay = estimate->underWay[thread];
    estimate->underWay[thread] = FileUnderWay{};
    if (underWay.startSeconds < 0) return;
    const double seconds = std::max(0.0, nowSeconds - underWay.startSeconds);
    const auto bytes = static_cast<double>(underWay.file.bytes);
    // The real outcome decides here, not likelySkipped: a file expected to be skipped but
    // converted counts as work done.
    if (outcome == FileOutcome::kSkipped) {
        ++estimate->skipsDone;
        estimate->skipSeconds += seconds;
        ++estimate->skipsTimed;
        return;
    }
    ++estimate->workDone;
    estimate->bytesDone += bytes;
    // A file that was not converted is finished work, but its time stays out of the fits.
    if (outcome != FileOutcome::kConverted) return;
    AddToFit(&estimate->converted, bytes, seconds);
    if (!underWay.file.sample) return;
    AddToFit(&estimate->samples, bytes, seconds);
    ++estimate->samplesFitted;
}

// The samples' own fit takes over once kLeastSamples of them are converted; until then every
// converted file counts.
const CostFit& FitInUse(const RunEstimate& estimate) {
    return estimate.samplesFitted >= kLeastSamples ? estimate.samples : estimate.converted;
}

// Weighted least squares from the running sums. Files of 1 MB in 3 s and 3 MB in 5 s, weighted
// alike, have means 2 MB and 4 s, variance 1 and covariance 1: 1 s per MB and 2 s fixed. False,
// with model untouched, while no time has been measured.
bool FitCostModel(const CostFit& fit, CostModel* model) {
    if (fit.weight <= 0 || fit.seconds <= 0) return false;
    const double meanBytes = fit.bytes / fit.weight;
    const double meanSeconds = fit.seconds / fit.weight;
    const double variance = fit.bytesSquared / fit.weight - meanBytes * meanBytes;
    const double covariance = fit.bytesTimesSeconds / fit.weight - meanBytes * meanSeconds;
    // Sizes too alike, or a line through the files seen that starts below
    // nothing: all a byte's cost. Larger files no slower: all a file's.
    const CostModel perByte = meanBytes > 0 ? CostModel{0, meanSeconds / meanBytes} : CostModel{meanSeconds, 0};
    // Compares squares, so no root is needed. A single file has no spread and ends here, which
    // also keeps the division below from meeting a zero variance.
    if (variance <= kLeastSizeSpread * kLeastSizeSpread * meanBytes * meanBytes) {
        *model = perByte;
    } else if (covariance < 0) {
        *model = CostModel{meanSeconds, 0};
    } else {
        const double secondsPerByte = covariance / variance;
        const double fixedSeconds = meanSeconds - secondsPerByte * meanBytes;
        *model = fixedSeconds < 0 ? perByte : CostModel{fixedSeconds, secondsPerByte};
    }
    return true;
}

// Returns -1 while there is nothing to fit.
double SecondsLeft(const RunEstimate& estimate, double nowSeconds) {
    CostModel model;
    if (!FitCostModel(FitInUse(estimate), &model)) return -1;
    const Work work = WorkOf(estimate, model, SecondsOfSkip(estimate), nowSeconds);
    // One file cannot be shared between threads: with 20 s left on 4 threads but 12 s of it in one
    // file, the answer is 12, not 5.
    return std::max(work.left / static_cast<double>(estimate.underWay.size()), work.longestUnderWay);
}

double ShareOfWorkDone(const RunEstimate& estimate, double nowSeconds) {
    CostModel model;
    double done = 0;
    double total = 0;
    if (FitCostModel(FitInUse(estimate), &model)) {
        const Work work = WorkOf(estimate, model, SecondsOfSkip(estimate), nowSeconds);
        done = work.done;
        total = work.done + work.left;
    } else {
        // Every byte alike, a skip nothing and a file under way not begun.
        double underWay = 0;
        for (const FileUnderWay& file : estimate.underWay) {
            if (file.startSeconds >= 0 && !file.file.likelySkipped) underWay += static_cast<double>(file.file.bytes);
        }
        done = estimate.bytesDone;
        total = estimate.bytesDone + underWay + estimate.bytesNotBegun;
    }
    return total > 0 ? done / total : 0;
}
