// The status bar's tip that lists the last run's failures: a tooltip control
// of its own and the list it shows. Main thread only.
#pragma once

#include <windows.h>

#include "convert/failures.h"
#include "window/failure_list.h"

struct FailureTip {
    HWND control = nullptr;
    FailureList failures;
};

// Makes the tip's control, owned by window; its tool on the status bar comes
// with the first failure.
void CreateFailureTip(FailureTip* tip, HWND window, HINSTANCE instance);

// Adds record to the list and shows the whole list as statusBar's tip; false,
// and nothing shown, for a record the list does not take (AddFailure).
bool AddFailureToTip(FailureTip* tip, HWND statusBar, const FailureRecord& record);

// A new run's failures replace the last run's: the list is emptied and
// statusBar shows no tip until the next failure.
void ClearFailureTip(FailureTip* tip, HWND statusBar);
