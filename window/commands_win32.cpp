#include "window/commands_win32.h"

#include "batch/conversion_worker.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "window/command_ids.h"

namespace {

// The selected entry of a folder box, or empty when none is selected.
void ReadSelectedFolder(HWND box, char* folder, size_t folderSize) {
    char text[kMaxPath] = {};
    const LRESULT index = SendMessageA(box, CB_GETCURSEL, 0, 0);
    // An entry longer than the buffer would be written past it: take none.
    if (index >= 0 && SendMessageA(box, CB_GETLBTEXTLEN, index, 0) < static_cast<LRESULT>(sizeof text)) {
        SendMessageA(box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    }
    CopyText(folder, folderSize, text);
}

void Start(HWND window, ConversionJob* job) {
    if (job->busy.load() != 0) return;
    job->crop = IsDlgButtonChecked(window, IDC_CROP) == BST_CHECKED ? 1 : 0;
    ReadSelectedFolder(GetDlgItem(window, IDC_INPUT_FOLDER), job->inputRoot, sizeof job->inputRoot);
    ReadSelectedFolder(GetDlgItem(window, IDC_OUTPUT_FOLDER), job->outputRoot, sizeof job->outputRoot);
    BeginRun(job, StartDetachedThread);
}

}  // namespace

void HandleCommand(HWND window, ConversionJob* job, int commandId) {
    switch (commandId) {
        case IDC_START:
            Start(window, job);
            break;
        case IDC_STOP:
            job->cancel.store(1);
            break;
        case IDC_EXIT:
            // The close itself waits for a running worker.
            job->cancel.store(1);
            SendMessageA(window, WM_CLOSE, 0, 0);
            break;
        default:
            break;  // the radio buttons check themselves; the folder boxes need nothing
    }
}

void HandleDroppedFiles(HWND /*window*/, ConversionJob* /*job*/, HDROP drop) { DragFinish(drop); }
