// The window's tooltip controls: made with the options every tip of the
// window shares, and tools that are a whole child window (a button, the
// status bar), which the control watches itself. Main thread only.
#pragma once

#include <windows.h>

// A tooltip control owned by owner with style (TTS_ALWAYSTIP: tips show also
// while the window is inactive), wrapping lines at maxWidthPx; null when none
// can be made.
HWND CreateTooltipControl(HWND owner, HINSTANCE instance, DWORD style, int maxWidthPx);

// tool, a child of parent, shows text in tooltip; a tool of the same window
// there before is replaced. The control keeps its own copy of text.
void SetWindowTool(HWND tooltip, HWND parent, HWND tool, const char* text);

// tool shows nothing in tooltip any more.
void RemoveWindowTool(HWND tooltip, HWND parent, HWND tool);
