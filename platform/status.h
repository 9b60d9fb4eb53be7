// Where a run's texts go: the window's status bar, or a callback that a test
// or the command line installs. The converter and the worker format the texts;
// this only delivers them.
#pragma once

// The status bar's parts as the run addresses them, and the channel for
// failures, which a window shows in its own way and the command line prints.
enum StatusPart : int {
    kStatusFilePart = 0,    // first part: the file under way, the closing count
    kStatusWorkerPart = 1,  // second part: "thread=%d"
    kStatusFailure = 2,     // "path: reason" of a file that failed; a reason alone for the whole run
};

using StatusTextFn = void (*)(void* context, int part, const char* text);

// A callback with its context. Without a callback the window build sends
// part 0 and failures to the status bar window and part 1 to its parent as
// WM_APP_STATUS; elsewhere the texts go nowhere.
struct StatusSink {
    StatusTextFn callback = nullptr;
    void* context = nullptr;
};

// Delivers text synchronously: the text only has to live until this returns.
// statusBar is the main window's status bar (a window handle) or null.
void ShowStatusText(void* statusBar, const StatusSink& sink, int part, const char* text);

// The worker's very last act, after busy is clear: tells the window that
// holds statusBar, without waiting, that the run has ended, so that a close
// waiting for the run can go on. Nothing elsewhere waits for it.
void AnnounceRunEnded(void* statusBar);
