#include "window/commands_win32.h"

#include <shlobj.h>

#include "batch/conversion_worker.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "window/command_ids.h"
#include "window/main_window_win32.h"
#include "window/texts.h"

namespace {

// The shell opens a file-browser window on the folder, with the verb that
// browses and never with parameters. A folder that is not there (the default
// output folder before the first run) is handed over too: Explorer says so.
void ExploreFolder(const char* folder) {
    ShellExecuteA(nullptr, kExploreVerb, folder, nullptr, nullptr, SW_SHOWNORMAL);
}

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
    // A close waiting for the run to end must not see a new one begin.
    if (job->busy.load() != 0 || IsClosePending()) return;
    job->settings.crop = IsDlgButtonChecked(window, IDC_CROP) == BST_CHECKED ? 1 : 0;
    ReadSelectedFolder(GetDlgItem(window, IDC_INPUT_FOLDER), job->settings.inputRoot, sizeof job->settings.inputRoot);
    ReadSelectedFolder(GetDlgItem(window, IDC_OUTPUT_FOLDER), job->settings.outputRoot, sizeof job->settings.outputRoot);
    BeginRun(job, StartDetachedThread);
}

// The chooser opens centred on the primary screen at the folder that its
// box has selected (data: that path, possibly empty).
int CALLBACK BrowseFolderCallback(HWND dialog, UINT message, LPARAM /*parameter*/, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        CenterWindowOnScreen(dialog);
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    }
    return 0;
}

void ChooseFolder(HWND window, const ConversionJob* job, int boxId) {
    if (job->busy.load() != 0) return;
    HWND box = GetDlgItem(window, boxId);
    char name[kMaxPath] = {};
    char startFolder[kMaxPath] = {};
    ReadSelectedFolder(box, startFolder, sizeof startFolder);
    BROWSEINFOA browse = {};
    browse.hwndOwner = window;
    browse.pszDisplayName = name;
    browse.lpszTitle = kChooseFolderTitle;
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    browse.lpfn = BrowseFolderCallback;
    browse.lParam = reinterpret_cast<LPARAM>(startFolder);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&browse);
    if (chosen == nullptr) return;  // cancelled
    char path[kMaxPath] = {};
    if (SHGetPathFromIDListA(chosen, path) && path[0] != '\0') PushFolderToTop(box, path);
    ILFree(chosen);
}

void ShowVersionBox(HWND window, const ConversionJob* job) {
    MSGBOXPARAMSA box = {};
    box.cbSize = sizeof box;  // this build's own record size
    box.hwndOwner = window;
    box.hInstance = static_cast<HINSTANCE>(job->instance);
    box.lpszText = kVersionText;
    box.lpszCaption = kVersionCaption;
    box.dwStyle = MB_USERICON | MB_OK;
    box.lpszIcon = MAKEINTRESOURCEA(kApplicationIconId);
    box.dwLanguageId = MAKELANGID(LANG_JAPANESE, SUBLANG_NEUTRAL);
    MessageBoxIndirectA(&box);
}

// One dropped item's folder into path; false when the item does not fit a
// path buffer, where the platform would hand back a cut, other path.
bool ReadDroppedFolder(HDROP drop, UINT index, char* path, UINT pathSize) {
    if (DragQueryFileA(drop, index, nullptr, 0) >= pathSize) return false;
    if (DragQueryFileA(drop, index, path, pathSize) == 0) return false;
    if (PathExists(path) && !IsFolder(path)) {
        RemoveFileSpec(path);  // a file stands for its folder
        RemoveTrailingSeparator(path);
    }
    return true;
}

}  // namespace

void OpenSelectedFolder(HWND window, int commandId, FolderOpener open) {
    if (commandId != IDC_OPEN_INPUT && commandId != IDC_OPEN_OUTPUT) return;
    char folder[kMaxPath] = {};
    ReadSelectedFolder(GetDlgItem(window, commandId == IDC_OPEN_INPUT ? IDC_INPUT_FOLDER : IDC_OUTPUT_FOLDER), folder,
                       sizeof folder);
    if (folder[0] == '\0') return;
    RemoveTrailingSeparator(folder);
    open(folder);
}

void PushFolderToTop(HWND box, const char* path) {
    // The box compares whole entries, letter case ignored, over the whole list.
    const LRESULT found = SendMessageA(box, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(path));
    if (found >= 0) SendMessageA(box, CB_DELETESTRING, found, 0);
    SendMessageA(box, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(path));
    SendMessageA(box, CB_SETCURSEL, 0, 0);
}

void CenterWindowOnScreen(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    MoveWindow(window, GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2, GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2,
               width, height, FALSE);
}

void HandleCommand(HWND window, ConversionJob* job, int commandId) {
    switch (commandId) {
        case IDC_START:
            Start(window, job);
            break;
        case IDC_STOP:
            job->cancel.store(1);
            break;
        case IDC_EXIT:
            // The close stops a run and waits for its worker.
            SendMessageA(window, WM_CLOSE, 0, 0);
            break;
        case IDC_ABOUT:
            ShowVersionBox(window, job);
            break;
        case IDC_OPEN_INPUT:
        case IDC_OPEN_OUTPUT:
            OpenSelectedFolder(window, commandId, ExploreFolder);
            break;
        case IDC_BROWSE_INPUT:
            ChooseFolder(window, job, IDC_INPUT_FOLDER);
            break;
        case IDC_BROWSE_OUTPUT:
            ChooseFolder(window, job, IDC_OUTPUT_FOLDER);
            break;
        default:
            break;  // the radio buttons check themselves; the folder boxes need nothing
    }
}

void HandleDroppedFiles(HWND window, ConversionJob* job, HDROP drop) {
    if (job->busy.load() == 0) {
        HWND box = GetDlgItem(window, IDC_INPUT_FOLDER);
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char path[kMaxPath] = {};
            if (!ReadDroppedFolder(drop, i, path, sizeof path)) continue;
            PushFolderToTop(box, path);
            SetFocus(box);
        }
    }
    DragFinish(drop);
}
