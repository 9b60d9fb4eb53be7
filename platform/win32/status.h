// The private message by which a run sets the text of a status-bar part other
// than the first: wParam is the part index, lParam a zero-terminated text of
// at most 259 bytes that lives only until SendMessageA returns.
#pragma once

#include <windows.h>

constexpr UINT WM_APP_STATUS = WM_APP + 1;
static_assert(WM_APP_STATUS == 0x8001, "the window and the worker agree on it");
