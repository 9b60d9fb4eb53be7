// Driving a real window from a test: pumping the test thread's messages
// while waiting (the worker's status texts are sent to this thread), and
// reading texts and rectangles. Header only, for the window build's tests.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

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

}  // namespace window_test
