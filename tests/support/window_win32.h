// Driving a real window from a test: pumping the test thread's messages
// while waiting (the worker's status texts are sent to this thread), and
// reading texts and rectangles. Header only, for the window build's tests.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "batch/conversion_job.h"
#include "tests/support/test_files.h"
#include "window/command_ids.h"
#include "window/main_window_win32.h"
#include "window/texts.h"

namespace window_test {

// Handles every message of this thread until done() holds or the time is up;
// true when done() held.
template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) continue;  // the window's end, not the test's
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// WM_GETTEXT, which also crosses processes.
inline std::string WindowText(HWND window) {
    char text[1024] = {};
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// The window's rectangle in its parent's client coordinates.
inline RECT RectInParent(HWND child) {
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline int ClientWidth(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    return client.right - client.left;
}

// The rectangle each child control is created with, by child ID.
inline std::map<int, RECT> createdRects;

inline LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        if ((create->style & WS_CHILD) != 0) {
            createdRects[static_cast<int>(reinterpret_cast<INT_PTR>(create->hMenu))] = {
                create->x, create->y, create->x + create->cx, create->y + create->cy};
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The real main window of this process, with its class, for one test. It
// stays hidden unless a test draws: without a window manager Wine waits two
// seconds for every shown window to be withdrawn again.
struct MainWindowFixture {
    ConversionJob job{};
    HWND window = nullptr;
    explicit MainWindowFixture(const char* inputRoot = "C:\\in", const char* outputRoot = "C:\\out") {
        job.instance = GetModuleHandleA(nullptr);
        job.settings.recurse = 1;
        job.font = GetStockObject(DEFAULT_GUI_FONT);
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", inputRoot);
        snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", outputRoot);
        EXPECT_TRUE(RegisterMainWindowClass(static_cast<HINSTANCE>(job.instance)));
        createdRects.clear();
        HHOOK hook = SetWindowsHookExA(WH_CBT, RecordCreation, nullptr, GetCurrentThreadId());
        window = CreateMainWindow(&job);
        UnhookWindowsHookEx(hook);
    }
    void Show() const {
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
    }
    ~MainWindowFixture() {
        // A run still under way ends first: the window waits for it.
        if (IsWindow(window)) SendMessageA(window, WM_CLOSE, 0, 0);
        PumpUntil([this] { return !IsWindow(window); });
        UnregisterClassA(kWindowClassName, static_cast<HINSTANCE>(job.instance));
    }
    HWND StatusBar() const { return FindWindowExA(window, nullptr, STATUSCLASSNAMEA, nullptr); }
    // The worker part's text as the status bar holds it for its drawing: an
    // owner-drawn part's value is its text's address ("" for none yet).
    std::string WorkerPartText() const {
        const auto* text = reinterpret_cast<const char*>(SendMessageA(StatusBar(), SB_GETTEXTA, 1, 0));
        return text != nullptr ? text : "";
    }
    // Presses start on a run from in to out and waits until its first file
    // is under way.
    bool StartRunAndWaitForAFile(const std::string& in, const std::string& out) {
        SetFolders(in, out);
        SendMessageA(GetDlgItem(window, IDC_START), BM_CLICK, 0, 0);
        return PumpUntil([this] { return job.processed > 0; });
    }
    void SetFolders(const std::string& in, const std::string& out) {
        for (const auto& [id, folder] : {std::pair{IDC_INPUT_FOLDER, in}, std::pair{IDC_OUTPUT_FOLDER, out}}) {
            HWND box = GetDlgItem(window, id);
            SendMessageA(box, CB_RESETCONTENT, 0, 0);
            SendMessageA(box, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(folder.c_str()));
            SendMessageA(box, CB_SETCURSEL, 0, 0);
        }
    }
};

// A tree of photos and broken files for a run from the window.
struct RunTree {
    TempFolder temp;
    std::string in = Join(temp.path, "in");
    std::string out = Join(temp.path, "out");
    RunTree(int photos, int broken) {
        MakeFolders(in);
        for (int i = 0; i < photos; ++i) CopySample("Storm.jpg", Join(in, "photo" + std::to_string(i) + ".jpg"));
        for (int i = 0; i < broken; ++i) WriteText(Join(in, "broken" + std::to_string(i) + ".jpg"), "no picture");
    }
    // Icons written, each checked whole, and no temporary file beside them.
    int CompleteIcons() const {
        int icons = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            EXPECT_EQ(entry.path().extension(), ".ico") << entry.path();
            EXPECT_EQ(entry.file_size(), 325638u) << entry.path();
            ++icons;
        }
        return icons;
    }
};

}  // namespace window_test
