// The main window: three rows of controls above a two-part status bar, the
// progress display, the last run's failures on the status bar's tip,
// resizing at a fixed height, and a close that waits for a running worker.
// Commands and drops go to commands_win32.cpp.
#pragma once

#include <windows.h>

#include "batch/conversion_job.h"

constexpr int kMainWindowWidth = 700;   // outer size, frame included
constexpr int kMainWindowHeight = 145;
constexpr int kStatusWorkerPartWidth = 90;  // the owner-drawn part: the last 90 pixels
constexpr WORD kApplicationIconId = 1084;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class "Tilemint" with MainWindowProc, the application icon and the
// arrow cursor. False when it cannot be registered.
bool RegisterMainWindowClass(HINSTANCE instance);
// Creates the main window for job (700 x 145, accepting dropped files, the
// dialog keyboard interface reaching its controls); null when it cannot.
HWND CreateMainWindow(ConversionJob* job);

// True from a close during a run until the window goes: no run may start then.
bool IsClosePending();
