#include "window/main_window_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_loop_win32.h"
#include "batch/conversion_worker.h"
#include "convert/texts.h"
#include "platform/status_win32.h"
#include "tests/support/test_files.h"
#include "tests/support/window_win32.h"
#include "window/control_rows.h"

namespace {

using window_test::ClientWidth;
using window_test::PumpUntil;
using window_test::RectInParent;
using window_test::WindowText;

// The rectangle each child control is created with, by child ID.
std::map<int, RECT> createdRects;

LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam) {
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
        job.recurse = 1;
        job.font = GetStockObject(DEFAULT_GUI_FONT);
        snprintf(job.inputRoot, sizeof job.inputRoot, "%s", inputRoot);
        snprintf(job.outputRoot, sizeof job.outputRoot, "%s", outputRoot);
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
    void SetFolders(const std::string& in, const std::string& out) {
        for (const auto& [id, folder] : {std::pair{IDC_INPUT_FOLDER, in}, std::pair{IDC_OUTPUT_FOLDER, out}}) {
            HWND box = GetDlgItem(window, id);
            SendMessageA(box, CB_RESETCONTENT, 0, 0);
            SendMessageA(box, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(folder.c_str()));
            SendMessageA(box, CB_SETCURSEL, 0, 0);
        }
    }
};

// Every text the status bar's first part is given, in order: the window
// subclasses nothing, so the test does.
struct StatusBarTexts {
    HWND bar;
    WNDPROC original;
    std::vector<std::string> texts;
};
StatusBarTexts* recording = nullptr;

LRESULT CALLBACK RecordStatusBarText(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) recording->texts.emplace_back(reinterpret_cast<const char*>(lParam));
    return CallWindowProcA(recording->original, bar, message, wParam, lParam);
}

void RecordStatusBar(StatusBarTexts* texts) {
    recording = texts;
    texts->original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(texts->bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordStatusBarText)));
}

std::string Format(const char* format, int value) {
    char text[kMaxPath];
    snprintf(text, sizeof text, format, value);
    return text;
}

TEST(MainWindow, FrameOfTwelveControlsAtTheirRowsAndTwoStatusParts) {
    MainWindowFixture f;
    ASSERT_NE(f.window, nullptr);
    RECT frame = {};
    GetWindowRect(f.window, &frame);
    EXPECT_EQ(frame.right - frame.left, 700);
    EXPECT_EQ(frame.bottom - frame.top, 145);
    EXPECT_EQ(WindowText(f.window), "Tilemint");

    for (const ControlRow& row : kControlRows) {
        Rect expected[kControlCount];
        LayoutRowRects(row, 0, ClientWidth(f.window), expected);
        for (size_t i = 0; i < row.count; ++i) {
            const ControlSpec& spec = row.specs[i];
            SCOPED_TRACE(spec.commandId);
            HWND control = GetDlgItem(f.window, spec.commandId);
            ASSERT_NE(control, nullptr);
            char className[64] = {};
            GetClassNameA(control, className, sizeof className);
            EXPECT_STRCASEEQ(className, spec.className);
            // A combo box hands WS_VSCROLL on to its list and drops it from its own style.
            const uint32_t wanted = (spec.style | WS_CHILD | WS_VISIBLE) & ~(IsFolderBox(spec) ? WS_VSCROLL : 0u);
            EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(control, GWL_STYLE)) & wanted, wanted);
            const RECT r = RectInParent(control);
            EXPECT_EQ(r.left, expected[i].left);
            EXPECT_EQ(r.top, expected[i].top);
            EXPECT_EQ(r.right, expected[i].right);
            // A folder box is made six bands high: the closed box takes its
            // font's height, the opened list the rest.
            const RECT created = createdRects[spec.commandId];
            EXPECT_EQ(created.top, expected[i].top);
            EXPECT_EQ(created.bottom, expected[i].bottom);
            EXPECT_EQ(created.bottom - created.top, IsFolderBox(spec) ? 156 : 26);
            if (!IsFolderBox(spec)) {
                EXPECT_EQ(r.bottom, expected[i].bottom);
                EXPECT_EQ(WindowText(control), spec.caption);
                EXPECT_EQ(SendMessageA(control, BM_GETCHECK, 0, 0), static_cast<LRESULT>(spec.checkState));
            }
        }
    }
    // The folder boxes start with the job's folders, selected.
    EXPECT_EQ(WindowText(GetDlgItem(f.window, IDC_INPUT_FOLDER)), "C:\\in");
    EXPECT_EQ(WindowText(GetDlgItem(f.window, IDC_OUTPUT_FOLDER)), "C:\\out");

    HWND bar = f.StatusBar();
    ASSERT_EQ(bar, f.job.statusBar);
    int edges[2] = {};
    ASSERT_EQ(SendMessageA(bar, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges)), 2);
    EXPECT_EQ(edges[0], ClientWidth(bar) - 90);
    EXPECT_EQ(edges[1], -1);
    EXPECT_EQ(RectInParent(bar).bottom, [&] {
        RECT client = {};
        GetClientRect(f.window, &client);
        return client.bottom;
    }());
}

BOOL CALLBACK FindTooltip(HWND candidate, LPARAM found) {
    char className[64] = {};
    GetClassNameA(candidate, className, sizeof className);
    if (_stricmp(className, TOOLTIPS_CLASSA) != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = candidate;
    return FALSE;
}

TEST(MainWindow, EveryButtonShowsItsCaptionAsItsTooltipTheFolderBoxesNone) {
    MainWindowFixture f;
    HWND tooltip = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindTooltip, reinterpret_cast<LPARAM>(&tooltip));
    ASSERT_NE(tooltip, nullptr);
    const LRESULT count = SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0);
    EXPECT_EQ(count, 10);
    for (LRESULT i = 0; i < count; ++i) {
        char text[80] = {};
        TOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        tool.lpszText = text;
        ASSERT_TRUE(SendMessageA(tooltip, TTM_ENUMTOOLSA, i, reinterpret_cast<LPARAM>(&tool)));
        HWND button = reinterpret_cast<HWND>(tool.uId);
        SCOPED_TRACE(GetDlgCtrlID(button));
        EXPECT_EQ(tool.hwnd, f.window);
        EXPECT_EQ(std::string(text), WindowText(button));
        char className[64] = {};
        GetClassNameA(button, className, sizeof className);
        EXPECT_STRCASEEQ(className, "Button");
    }
}

TEST(MainWindow, ResizingKeepsTheHeightAndLaysEveryRowOutAtTheNewWidth) {
    MainWindowFixture f;
    MINMAXINFO limits = {};
    limits.ptMaxTrackSize = {5000, 5000};
    SendMessageA(f.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.y, 145);
    EXPECT_EQ(limits.ptMaxTrackSize.y, 145);
    EXPECT_EQ(limits.ptMaxTrackSize.x, 5000);  // the width stays free
    EXPECT_EQ(limits.ptMinTrackSize.x, 700 - ClientWidth(f.window));

    for (const int frameWidth : {1000, static_cast<int>(limits.ptMinTrackSize.x)}) {
        SCOPED_TRACE(frameWidth);
        MoveWindow(f.window, 0, 0, frameWidth, 145, TRUE);
        for (const ControlRow& row : kControlRows) {
            Rect expected[kControlCount];
            LayoutRowRects(row, 0, ClientWidth(f.window), expected);
            for (size_t i = 0; i < row.count; ++i) {
                const RECT r = RectInParent(GetDlgItem(f.window, row.specs[i].commandId));
                EXPECT_EQ(r.left, expected[i].left);
                EXPECT_EQ(r.right - r.left, expected[i].right - expected[i].left);
            }
        }
        int edges[2] = {};
        SendMessageA(f.StatusBar(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges));
        EXPECT_EQ(edges[0], ClientWidth(f.StatusBar()) - 90);
        const RECT bar = RectInParent(f.StatusBar());
        EXPECT_EQ(bar.right - bar.left, ClientWidth(f.window));
    }
    EXPECT_EQ(ClientWidth(f.window), 0);
}

// Red and black pixels in the worker part of the status bar as drawn.
struct PartColours {
    int red = 0;
    int black = 0;
};

PartColours ColoursOfWorkerPart(HWND bar) {
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    RECT part = {};
    SendMessageA(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
    HDC screen = GetDC(bar);
    PartColours colours;
    for (int y = part.top; y < part.bottom; ++y) {
        for (int x = part.left; x < part.right; ++x) {
            const COLORREF pixel = GetPixel(screen, x, y);
            colours.red += pixel == RGB(255, 0, 0) ? 1 : 0;
            colours.black += pixel == RGB(0, 0, 0) ? 1 : 0;
        }
    }
    ReleaseDC(bar, screen);
    return colours;
}

TEST(MainWindow, WorkerPartKeepsItsTextAndDrawsItRedWhileAWorkerRunsBlackAfter) {
    MainWindowFixture f;
    f.Show();
    EXPECT_EQ(StatusPartText(1), std::string());
    const std::string longest(259, 'x');
    EXPECT_EQ(SendMessageA(f.window, WM_APP_STATUS, 1, reinterpret_cast<LPARAM>(longest.c_str())), 1);
    EXPECT_EQ(StatusPartText(1), longest);

    const std::string text = Format(kWorkerFormat, 1);
    activeWorkers.store(1);
    SendMessageA(f.window, WM_APP_STATUS, 1, reinterpret_cast<LPARAM>(text.c_str()));
    EXPECT_EQ(StatusPartText(1), text);
    const PartColours running = ColoursOfWorkerPart(f.StatusBar());
    activeWorkers.store(0);
    const PartColours idle = ColoursOfWorkerPart(f.StatusBar());
    EXPECT_GT(running.red, 10);
    EXPECT_EQ(idle.red, 0);
    EXPECT_GT(idle.black, 10);
}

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

TEST(MainWindow, StartRunsTheWorkerWhoseTextsAndFailuresReachTheStatusBar) {
    MainWindowFixture f;
    RunTree tree(2, 1);
    f.SetFolders(tree.in, tree.out);
    StatusBarTexts texts{f.StatusBar(), nullptr, {}};
    RecordStatusBar(&texts);

    SendMessageA(GetDlgItem(f.window, IDC_START), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return f.job.busy.load() == 0; }));

    EXPECT_EQ(WindowText(f.StatusBar()), Format(kConvertedFormat, 3) + Format(kFailedFormat, 1));
    EXPECT_EQ(StatusPartText(1), Format(kWorkerFormat, 0));
    ASSERT_EQ(texts.texts.size(), 6u);  // the root, three files, one failure, the count
    EXPECT_EQ(texts.texts[0], tree.in);
    EXPECT_EQ(texts.texts[2], Join(tree.in, "broken0.jpg") + ": " + kReasonCannotDecode);
    EXPECT_EQ(tree.CompleteIcons(), 2);
    EXPECT_EQ(f.job.crop, 1);
}

TEST(MainWindow, CloseDuringARunStopsItAndWaitsForTheWorkerBeforeTheWindowGoes) {
    MainWindowFixture f;
    RunTree tree(40, 0);
    f.SetFolders(tree.in, tree.out);
    SendMessageA(GetDlgItem(f.window, IDC_START), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return f.job.processed > 0; }));

    SendMessageA(f.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(f.job.cancel.load(), 1);
    EXPECT_TRUE(IsWindow(f.window)) << "the window went while the worker ran";
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(f.window); }));
    EXPECT_EQ(f.job.busy.load(), 0);
    EXPECT_EQ(activeWorkers.load(), 0);
    const int icons = tree.CompleteIcons();
    EXPECT_EQ(icons, f.job.processed);
    EXPECT_LT(icons, 40);
}

TEST(RunMainWindow, WithoutAWindowClassItEndsAtOnceInsteadOfWaitingForEver) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA taken = {};
    taken.cbSize = sizeof taken;
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = instance;
    taken.lpszClassName = kWindowClassName;
    ASSERT_NE(RegisterClassExA(&taken), 0);
    ConversionJob job{};
    job.instance = instance;
    EXPECT_EQ(RunMainWindow(&job), kExitNoWindow);
    UnregisterClassA(kWindowClassName, instance);
}

}  // namespace
