// Who hears of a run: the status bar's two texts and each failure record, as
// the converter and the worker hand them over, and the run's end. The window,
// the command line and the tests each install one; nothing here knows which,
// and nothing here formats, counts or prints.
#pragma once

#include "convert/failures.h"

// The status bar's parts as the run addresses them.
enum StatusPart : int {
    kStatusFilePart = 0,    // first part: the file under way, the closing count
    kStatusWorkerPart = 1,  // second part: "thread=%d"
};

using RunTextFn = void (*)(void* context, int part, const char* text);
using FailureFn = void (*)(void* context, const FailureRecord& record);
using RunEndedFn = void (*)(void* context);

// Called on the converting thread and synchronously, so that a text or a
// record (with its texts) need only live until the call returns. A null
// callback hears nothing.
struct RunObserver {
    RunTextFn showText = nullptr;
    FailureFn recordFailure = nullptr;
    // The worker's very last act, after busy is clear: it may not wait, and
    // the job may be gone by then.
    RunEndedFn runEnded = nullptr;
    void* context = nullptr;
};

void ShowRunText(const RunObserver& observer, StatusPart part, const char* text);
void TellFailure(const RunObserver& observer, const FailureRecord& record);
void TellRunEnded(const RunObserver& observer);
