// How a run reaches the main window: its observer, which hands every text
// and record to the window's thread, and the private messages it sends.
#pragma once

#include <windows.h>

#include "convert/run_observer.h"

// Sets the text of a status-bar part other than the first: wParam is the
// part index, lParam a zero-terminated text of at most 259 bytes that lives
// only until SendMessageA returns.
constexpr UINT WM_APP_STATUS = WM_APP + 1;
static_assert(WM_APP_STATUS == 0x8001, "the window and the worker agree on it");

// One failure of the run, sent like WM_APP_STATUS: lParam is the address of
// its FailureRecord (convert/failures.h), which with its texts lives only
// until SendMessageA returns; wParam is 0.
constexpr UINT WM_APP_FAILURE = WM_APP + 2;

// Posted, never sent, by the worker after it has cleared busy: the run is
// over, and nothing of it uses the window or the job any more. No parameters.
constexpr UINT WM_APP_RUN_ENDED = WM_APP + 3;

// Sent when a run begins, before its worker starts: the last run's failures
// go, so that the new run's are listed from nothing ("cannot start the
// conversion thread" among them). No parameters.
constexpr UINT WM_APP_RUN_BEGAN = WM_APP + 4;

// The observer of the window whose status bar is statusBar: the first part
// is the bar's own text (SetWindowTextA), the second part and each failure
// are sent to the bar's parent as WM_APP_STATUS and WM_APP_FAILURE, and a
// run's beginning as WM_APP_RUN_BEGAN; all are
// synchronous, so the caller's buffer may go as soon as a call returns. The
// run's end is posted as WM_APP_RUN_ENDED. A bar that has gone (no parent)
// hears nothing more.
RunObserver WindowObserver(HWND statusBar);
