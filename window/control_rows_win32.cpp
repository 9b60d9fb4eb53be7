/*
 * Creates a row's child windows and later moves them, both times at rectangles computed afresh
 * from the parent's current client area. The handle array links the two steps: creation fills it
 * in the order of the row's specs, so a later move must be given the same row and array.
 */
#include "window/control_rows_win32.h"

#include <cstring>

#include "window/tooltips_win32.h"

static_assert(kStylePushButton == BS_PUSHBUTTON && kStyleAutoRadioButton == BS_AUTORADIOBUTTON, "button kinds");
static_assert(kStyleCenter == BS_CENTER && kStyleVCenter == BS_VCENTER, "caption alignment");
static_assert(kStyleDropDownList == CBS_DROPDOWNLIST && kStyleAutoHScroll == CBS_AUTOHSCROLL, "folder boxes");
static_assert(kStyleVScroll == WS_VSCROLL && kStyleTabStop == WS_TABSTOP && kStyleGroup == WS_GROUP, "window bits");

namespace {

void LayoutOverClient(HWND parent, const ControlRow& row, Rect* rects) {
    RECT client = {};
    GetClientRect(parent, &client);
    LayoutRowRects(row, client.left, client.right, rects);
}

}  // namespace

void CreateControlRow(HWND* handles, const ControlRow& row, HWND parent, const ConversionJob* job, HWND tooltip) {
    // Room for the whole window's controls, so each single row fits.
    Rect rects[kControlCount];
    LayoutOverClient(parent, row, rects);
    for (size_t i = 0; i < row.count; ++i) {
        const ControlSpec& spec = row.specs[i];
        const Rect& r = rects[i];
        // For a child window the menu parameter carries the control's ID, which its WM_COMMAND
        // messages bring back in the low word of wParam.
        HWND control = CreateWindowExA(WS_EX_CLIENTEDGE, spec.className, spec.caption,
                                       spec.style | WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.commandId)),
                                       static_cast<HINSTANCE>(job->instance), nullptr);
        handles[i] = control;
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(job->font), TRUE);
        if (std::strcmp(spec.className, kClassButton) != 0) continue;  // folder boxes: no check, no tool
        SendMessageA(control, BM_SETCHECK, spec.checkState, 0);
        if (tooltip == nullptr) continue;
        SetWindowTool(tooltip, parent, control, spec.tooltip[0] != '\0' ? spec.tooltip : spec.caption);
    }
}

void LayoutControlRow(const HWND* handles, const ControlRow& row, HWND parent) {
    Rect rects[kControlCount];
    LayoutOverClient(parent, row, rects);
    for (size_t i = 0; i < row.count; ++i) {
        const Rect& r = rects[i];
        // A folder box gets its six band heights again here, 156 pixels for a band of 26, so its
        // opened list keeps its room.
        MoveWindow(handles[i], r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}
