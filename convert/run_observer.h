// Who hears of a run: its beginning, the status bar's two texts, each failure
// record and each note of a file converted all the same, as the converter and
// the worker hand them over, and the run's end. The window,
// the command line and the tests each install one; nothing here knows which,
// and nothing here formats, counts or prints.
#pragma once

#include "convert/failures.h"

// The status bar's parts as the run addresses them.
enum StatusPart : int {
    kStatusFilePart = 0,    // first part: the file under way, the closing count
    kStatusWorkerPart = 1,  // second part: "thread=%d"
};

// Something a run tells of a file that it converts all the same (an ignored
// colour profile): the file named as a FailureRecord names it, and the words.
struct FileNote {
    const char* path = "";
    const char* shownPath = "";
    const char* text = "";
};

using RunTextFn = void (*)(void* context, int part, const char* text);
using FailureFn = void (*)(void* context, const FailureRecord& record);
using RunEndedFn = void (*)(void* context);
using FileNoteFn = void (*)(void* context, const FileNote& note);
using KeptProfileFn = void (*)(void* context, const char* description);
using RunBeganFn = void (*)(void* context);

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
    // After context, so that the observers that hear neither need not name them.
    FileNoteFn noteFile = nullptr;
    // A picture converted with its embedded ICC profile left as stored, which
    // colour management would have converted; the profile's description.
    KeptProfileFn keptProfile = nullptr;
    // A run begins (BeginRun, on the thread that begins it, before its
    // worker starts): what the last run left shown goes.
    RunBeganFn runBegan = nullptr;
};

void ShowRunText(const RunObserver& observer, StatusPart part, const char* text);
void TellFailure(const RunObserver& observer, const FailureRecord& record);
void TellRunBegan(const RunObserver& observer);
void TellRunEnded(const RunObserver& observer);
void TellNote(const RunObserver& observer, const FileNote& note);
void TellKeptProfile(const RunObserver& observer, const char* description);
