// Status texts reach a real window: part 0 as the status bar's text, part 1
// as WM_APP_STATUS to its parent. Message-only windows need no display.
#include "platform/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/status.h"

namespace {

struct Received {
    WPARAM part;
    std::string text;
};
std::vector<Received> received;  // written by the test's own window procedure

LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_STATUS) {
        received.push_back({wParam, reinterpret_cast<const char*>(lParam)});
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

void RecordCallback(void* context, int part, const char* text) {
    static_cast<std::vector<Received>*>(context)->push_back({static_cast<WPARAM>(part), text});
}

TEST(Win32Status, PrivateMessageIsAppPlusOne) {
    EXPECT_EQ(WM_APP_STATUS, 0x8001u);
}

TEST(Win32Status, FirstPartAndFailuresAreTheBarTextSecondGoesToItsParent) {
    StatusWindows windows;
    ASSERT_NE(windows.bar, nullptr);
    const StatusSink noCallback;

    ShowStatusText(windows.bar, noCallback, kStatusFilePart, "\x95\xCF\x8A\xB7=1");
    EXPECT_EQ(windows.BarText(), "\x95\xCF\x8A\xB7=1");
    EXPECT_TRUE(received.empty());

    ShowStatusText(windows.bar, noCallback, kStatusWorkerPart, "thread=1");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].part, 1u);
    EXPECT_EQ(received[0].text, "thread=1");

    // A failure shows where the file under way did, so the window sees each.
    ShowStatusText(windows.bar, noCallback, kStatusFailure, "x.jpg: cannot decode");
    EXPECT_EQ(windows.BarText(), "x.jpg: cannot decode");
    EXPECT_EQ(received.size(), 1u);
}

TEST(Win32Status, CallbackTakesEveryPartInsteadOfTheWindow) {
    StatusWindows windows;
    std::vector<Received> delivered;
    const StatusSink sink{RecordCallback, &delivered};
    for (const int part : {kStatusFilePart, kStatusWorkerPart, kStatusFailure}) {
        ShowStatusText(windows.bar, sink, part, "text");
    }
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[2].part, static_cast<WPARAM>(kStatusFailure));
    EXPECT_EQ(windows.BarText(), "before");
    EXPECT_TRUE(received.empty());
}

TEST(Win32Status, NoWindowAndNoCallbackDeliversNothing) {
    ShowStatusText(nullptr, StatusSink{}, kStatusWorkerPart, "thread=0");
    EXPECT_TRUE(received.empty());
}

}  // namespace
