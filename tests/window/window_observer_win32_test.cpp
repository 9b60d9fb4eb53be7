// The window's observer reaches a real window: part 0 as the status bar's
// text, part 1 and each failure sent to its parent, the run's end posted.
// Message-only windows need no display.
#include "window/window_observer_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Received {
    UINT message;
    WPARAM part;
    std::string text;
};
std::vector<Received> received;  // written by the test's own window procedure

LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_STATUS) {
        received.push_back({message, wParam, reinterpret_cast<const char*>(lParam)});
        return 0;
    }
    if (message == WM_APP_FAILURE) {
        received.push_back({message, wParam, reinterpret_cast<const FailureRecord*>(lParam)->shownPath});
        return 0;
    }
    if (message == WM_APP_RUN_ENDED) {
        received.push_back({message, wParam, ""});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A parent of our own class with a child of the same class standing in for
// the bar (a child of a message-only window keeps its text like any window).
struct StatusWindows {
    HWND parent = nullptr;
    HWND bar = nullptr;
    StatusWindows() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = RecordingWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TilemintStatusTest";
        RegisterClassA(&windowClass);
        parent = CreateWindowA("TilemintStatusTest", "", 0, 0, 0, 100, 20, HWND_MESSAGE, nullptr,
                               windowClass.hInstance, nullptr);
        bar = CreateWindowA("TilemintStatusTest", "before", WS_CHILD, 0, 0, 100, 20, parent, nullptr, windowClass.hInstance,
                            nullptr);
        received.clear();
    }
    ~StatusWindows() { DestroyWindow(parent); }
    std::string BarText() const {
        char text[260] = {};
        GetWindowTextA(bar, text, sizeof text);
        return text;
    }
};

void HandlePosted() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

TEST(WindowObserver, FirstPartIsTheBarTextSecondAndFailuresGoToItsParent) {
    StatusWindows windows;
    ASSERT_NE(windows.bar, nullptr);
    const RunObserver observer = WindowObserver(windows.bar);

    ShowRunText(observer, kStatusFilePart, "\x95\xCF\x8A\xB7=1");
    EXPECT_EQ(windows.BarText(), "\x95\xCF\x8A\xB7=1");
    EXPECT_TRUE(received.empty());

    ShowRunText(observer, kStatusWorkerPart, "thread=1");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, WM_APP_STATUS);
    EXPECT_EQ(received[0].part, 1u);
    EXPECT_EQ(received[0].text, "thread=1");

    FailureRecord record;
    record.shownPath = "x.jpg";
    TellFailure(observer, record);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].message, WM_APP_FAILURE);
    EXPECT_EQ(received[1].text, "x.jpg");
    EXPECT_EQ(windows.BarText(), "\x95\xCF\x8A\xB7=1");
}

// Posted, so that the worker never waits for its last message.
TEST(WindowObserver, RunEndIsPostedAndHandledWithTheQueue) {
    StatusWindows windows;
    TellRunEnded(WindowObserver(windows.bar));
    EXPECT_TRUE(received.empty());
    HandlePosted();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, WM_APP_RUN_ENDED);
}

TEST(WindowObserver, ABarWithoutAWindowGetsNothingPosted) {
    StatusWindows windows;
    HWND orphan = CreateWindowA("TilemintStatusTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
    ASSERT_NE(orphan, nullptr);
    TellRunEnded(WindowObserver(orphan));
    HandlePosted();
    DestroyWindow(orphan);
    EXPECT_TRUE(received.empty());
}

}  // namespace
