#include "window/failure_tip_win32.h"

#include <commctrl.h>

#include "window/tooltips_win32.h"

namespace {

// A line of the failure tip is a path and its reason: wide enough for most.
constexpr int kFailureTipWidthPx = 600;
constexpr int kFailureTipShownMs = 32767;  // the longest the control takes (a signed 16-bit count): time to read

}  // namespace

// Its own control, so that the buttons' tips keep their narrower wrap, and
// without prefixes, so that an '&' in a path shows.
void CreateFailureTip(FailureTip* tip, HWND window, HINSTANCE instance) {
    tip->control = CreateTooltipControl(window, instance, TTS_ALWAYSTIP | TTS_NOPREFIX, kFailureTipWidthPx);
    SendMessageA(tip->control, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(kFailureTipShownMs, 0));
}

bool AddFailureToTip(FailureTip* tip, HWND statusBar, const FailureRecord& record) {
    if (!AddFailure(&tip->failures, record)) return false;
    SetWindowTool(tip->control, GetParent(statusBar), statusBar, FormatFailureTip(tip->failures).c_str());
    return true;
}

void ClearFailureTip(FailureTip* tip, HWND statusBar) {
    ClearFailures(&tip->failures);
    RemoveWindowTool(tip->control, GetParent(statusBar), statusBar);
}
