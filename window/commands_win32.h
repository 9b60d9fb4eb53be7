// What the main window does when the user acts: the commands of its buttons
// and of Esc, the folder choosers, opening a folder in the shell, the
// version box, and files and folders dropped on it. Main thread only;
// nothing here shows an error, a command that cannot act does nothing. A path
// from a chooser or a drop is only ever a folder name put into a box.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "batch/conversion_job.h"

// One WM_COMMAND identifier (the low word of wParam).
void HandleCommand(HWND window, ConversionJob* job, int commandId);
// One WM_DROPFILES: each item's folder (a file stands for its folder) goes
// to the top of the input-folder box, the last one selected. The drop
// handle is always released.
void HandleDroppedFiles(HWND window, ConversionJob* job, HDROP drop);

// Puts path at the top of a folder box and selects it; an entry equal to it
// with letter case ignored goes, so no two entries are equal.
void PushFolderToTop(HWND box, const char* path);

// Moves a window, keeping its size, to the centre of the primary screen.
void CenterWindowOnScreen(HWND window);

// How an open command hands a folder on: HandleCommand gives the shell's,
// which opens a file-browser window on it; a test gives one that records.
using FolderOpener = void (*)(const char* folder);

// IDC_OPEN_INPUT or IDC_OPEN_OUTPUT: the folder selected in that command's
// box, without its trailing separator (a root keeps its own), handed to
// open. Nothing for an empty box or another command.
void OpenSelectedFolder(HWND window, int commandId, FolderOpener open);
