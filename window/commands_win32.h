// What the main window does when the user acts: the commands of its buttons
// and of Esc, and files and folders dropped on it. Main thread only; nothing
// here shows an error, a command that cannot act does nothing.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "batch/conversion_job.h"

// One WM_COMMAND identifier (the low word of wParam).
void HandleCommand(HWND window, ConversionJob* job, int commandId);
// One WM_DROPFILES; the drop handle is always released.
void HandleDroppedFiles(HWND window, ConversionJob* job, HDROP drop);
