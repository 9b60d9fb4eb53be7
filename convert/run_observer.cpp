/*
 * Passes each event of a run straight to the observer's matching callback, on the caller's thread,
 * with the observer's context as first argument.
 */
#include "convert/run_observer.h"

void ShowRunText(const RunObserver& observer, StatusPart part, const char* text) {
    // The callback takes part as a plain int, so kStatusWorkerPart arrives as 1.
    if (observer.showText != nullptr) observer.showText(observer.context, part, text);
}

void TellFailure(const RunObserver& observer, const FailureRecord& record) {
    if (observer.recordFailure != nullptr) observer.recordFailure(observer.context, record);
}

void TellKeptProfile(const RunObserver& observer, const char* description) {
    if (observer.keptProfile != nullptr) observer.keptProfile(observer.context, description);
}

void TellRunBegan(const RunObserver& observer) {
    if (observer.runBegan != nullptr) observer.runBegan(observer.context);
}

void TellRunEnded(const RunObserver& observer) {
    // Keep this call last: the job may be gone once it runs.
    if (observer.runEnded != nullptr) observer.runEnded(observer.context);
}

void TellNote(const RunObserver& observer, const FileNote& note) {
    if (observer.noteFile != nullptr) observer.noteFile(observer.context, note);
}
