// Creating the controls of a row and moving them again, on the main thread,
// at the rectangles of the row layout.
#pragma once

#include <windows.h>

#include "batch/conversion_job.h"
#include "window/control_rows.h"

// Creates row.count controls into handles (a failed one stays null), each
// with the job's font; buttons get their check state and, when tooltip is
// not null, a tool showing their tooltip text or caption.
void CreateControlRow(HWND* handles, const ControlRow& row, HWND parent, const ConversionJob* job, HWND tooltip);

// Moves the row's controls to the layout over parent's current client area.
void LayoutControlRow(const HWND* handles, const ControlRow& row, HWND parent);
