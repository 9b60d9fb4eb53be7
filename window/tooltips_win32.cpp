#include "window/tooltips_win32.h"

#include <commctrl.h>

#include <cstddef>

namespace {

// The record as the classic common controls know it, up to lParam: the
// manifest selects that library, and its TTM_ADDTOOLA refuses a size it does
// not know, such as sizeof with version 6's lpReserved. Wine accepts any.
const UINT kToolInfoBytes = static_cast<UINT>(TTTOOLINFOA_V2_SIZE);

TOOLINFOA WindowTool(HWND parent, HWND tool) {
    TOOLINFOA info = {};
    info.cbSize = kToolInfoBytes;
    // The tool is the child's whole window, whose mouse messages the tooltip
    // control watches itself: the tip follows every move and resize.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = parent;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    return info;
}

}  // namespace

HWND CreateTooltipControl(HWND owner, HINSTANCE instance, DWORD style, int maxWidthPx) {
    HWND tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, owner, nullptr, instance, nullptr);
    SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0, maxWidthPx);  // longer lines wrap
    return tooltip;
}

void SetWindowTool(HWND tooltip, HWND parent, HWND tool, const char* text) {
    TOOLINFOA info = WindowTool(parent, tool);
    info.lpszText = const_cast<char*>(text);
    SendMessageA(tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void RemoveWindowTool(HWND tooltip, HWND parent, HWND tool) {
    TOOLINFOA info = WindowTool(parent, tool);
    SendMessageA(tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}
