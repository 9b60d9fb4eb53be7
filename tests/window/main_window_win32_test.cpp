#include "window/main_window_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "batch/conversion_worker.h"
#include "convert/texts.h"
#include "window/window_observer_win32.h"
#include "tests/support/test_files.h"
#include "tests/support/window_win32.h"
#include "window/control_rows.h"

namespace {

using window_test::ClientWidth;
using window_test::createdRects;
using window_test::MainWindowFixture;
using window_test::PumpUntil;
using window_test::RunTree;
using window_test::RectInParent;
using window_test::WindowText;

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

bool IsTooltipControl(HWND window) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    return _stricmp(className, TOOLTIPS_CLASSA) == 0;
}

// The buttons' tooltip control: the one that wraps at 200 pixels (the status
// bar's has a control of its own).
BOOL CALLBACK FindButtonTooltip(HWND candidate, LPARAM found) {
    if (!IsTooltipControl(candidate) || SendMessageA(candidate, TTM_GETMAXTIPWIDTH, 0, 0) != 200) return TRUE;
    *reinterpret_cast<HWND*>(found) = candidate;
    return FALSE;
}

TEST(MainWindow, EveryButtonShowsItsCaptionAsItsTooltipTheFolderBoxesNone) {
    MainWindowFixture f;
    HWND tooltip = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindButtonTooltip, reinterpret_cast<LPARAM>(&tooltip));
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
    EXPECT_EQ(f.WorkerPartText(), std::string());
    const std::string longest(259, 'x');
    EXPECT_EQ(SendMessageA(f.window, WM_APP_STATUS, 1, reinterpret_cast<LPARAM>(longest.c_str())), 1);
    EXPECT_EQ(f.WorkerPartText(), longest);

    const std::string text = Format(kWorkerFormat, 1);
    activeWorkers.store(1);
    SendMessageA(f.window, WM_APP_STATUS, 1, reinterpret_cast<LPARAM>(text.c_str()));
    EXPECT_EQ(f.WorkerPartText(), text);
    const PartColours running = ColoursOfWorkerPart(f.StatusBar());
    activeWorkers.store(0);
    const PartColours idle = ColoursOfWorkerPart(f.StatusBar());
    EXPECT_GT(running.red, 10);
    EXPECT_EQ(idle.red, 0);
    EXPECT_GT(idle.black, 10);
}

TEST(MainWindow, StartRunsTheWorkerWhoseTextsAndFailuresReachTheStatusBar) {
    MainWindowFixture f;
    RunTree tree(2, 1);
    f.SetFolders(tree.in, tree.out);
    StatusBarTexts texts{f.StatusBar(), nullptr, {}};
    RecordStatusBar(&texts);

    SendMessageA(GetDlgItem(f.window, IDC_START), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return f.job.busy.load() == 0; }));

    EXPECT_EQ(WindowText(f.StatusBar()), Format(kConvertedFormat, 3) + Format(kFailedFormat, 1));
    EXPECT_EQ(f.WorkerPartText(), Format(kWorkerFormat, 0));
    ASSERT_EQ(texts.texts.size(), 6u);  // the root, three files, one failure, the count
    EXPECT_EQ(texts.texts[0], tree.in);
    // Relative to the input folder, with the reason in the window's language.
    EXPECT_EQ(texts.texts[2], std::string("broken0.jpg: ") + ReasonOf(FailureReason::kCannotDecode).japanese);
    EXPECT_EQ(tree.CompleteIcons(), 2);
    EXPECT_EQ(f.job.settings.crop, 1);
}

// The tools registered while it lives, as the tooltip controls are sent them.
struct AddedTools {
    std::vector<UINT> recordSizes;
    HWND statusBarTip = nullptr;  // the control that got a tool for the status bar
    HHOOK hook = nullptr;
    AddedTools();
    ~AddedTools() { UnhookWindowsHookEx(hook); }
};
AddedTools* addedTools = nullptr;

LRESULT CALLBACK RecordAddedTool(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // Other controls share the number (SB_SETPARTS is WM_USER + 4 too).
    if (code == HC_ACTION && sent->message == TTM_ADDTOOLA && IsTooltipControl(sent->hwnd)) {
        const TOOLINFOA* tool = reinterpret_cast<const TOOLINFOA*>(sent->lParam);
        addedTools->recordSizes.push_back(tool->cbSize);
        char className[64] = {};
        GetClassNameA(reinterpret_cast<HWND>(tool->uId), className, sizeof className);
        if (std::string(className) == STATUSCLASSNAMEA) addedTools->statusBarTip = sent->hwnd;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

AddedTools::AddedTools() {
    addedTools = this;
    hook = SetWindowsHookExA(WH_CALLWNDPROC, RecordAddedTool, nullptr, GetCurrentThreadId());
}

// The status bar's tip as the control holds it, in the code page; empty when
// it has no tool. Read in UTF-16: the control hands over at most 80 units,
// which the ANSI message counts in bytes.
std::string StatusBarTip(HWND tip, HWND window, HWND bar) {
    wchar_t text[4096] = {};
    TOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(bar);
    if (!SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) return "";
    tool.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    char ansi[4096] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
    return ansi;
}

TEST(MainWindow, TheLastRunsFailuresAreTheStatusBarsTipInJapaneseAndTheNextRunEmptiesIt) {
    AddedTools tools;
    MainWindowFixture f;
    RunTree failing(1, 2);
    RunTree clean(1, 0);
    const std::string reason = ReasonOf(FailureReason::kCannotDecode).japanese;

    f.SetFolders(failing.in, failing.out);
    SendMessageA(GetDlgItem(f.window, IDC_START), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return f.job.busy.load() == 0; }));
    ASSERT_NE(tools.statusBarTip, nullptr);
    const std::string tip = StatusBarTip(tools.statusBarTip, f.window, f.StatusBar());
    // The listing's order is the file system's.
    EXPECT_TRUE(tip == "broken0.jpg: " + reason + "\r\nbroken1.jpg: " + reason ||
                tip == "broken1.jpg: " + reason + "\r\nbroken0.jpg: " + reason)
        << tip;
    // Not the buttons' control: lines of a path and a reason wrap only past 600 pixels.
    EXPECT_EQ(SendMessageA(tools.statusBarTip, TTM_GETMAXTIPWIDTH, 0, 0), 600);

    f.SetFolders(clean.in, clean.out);
    SendMessageA(GetDlgItem(f.window, IDC_START), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return f.job.busy.load() == 0; }));
    EXPECT_EQ(StatusBarTip(tools.statusBarTip, f.window, f.StatusBar()), "");

    // The classic common controls that the manifest selects refuse a record
    // of version 6's size; Wine takes any, so the size itself is checked.
    EXPECT_GE(tools.recordSizes.size(), 11u);  // ten buttons and the status bar
    for (const UINT size : tools.recordSizes) EXPECT_EQ(size, static_cast<UINT>(TTTOOLINFOA_V2_SIZE));
}

FailureRecord FailureOf(const char* path, FailureReason reason = FailureReason::kCannotDecode) {
    FailureRecord record;
    record.reason = reason;
    record.path = path;
    record.shownPath = path;
    return record;
}

size_t LinesOf(const std::string& tip) {
    if (tip.empty()) return 0;
    size_t lines = 1;
    for (size_t at = tip.find("\r\n"); at != std::string::npos; at = tip.find("\r\n", at + 2)) ++lines;
    return lines;
}

// 変換 counts the pictures begun, 失敗 every failure: of a folder, of a
// picture never begun and of one that failed; the tip lists each of those.
TEST(MainWindow, TheClosingCountsAndTheTipAgreeOnATreeWithAFolderAPictureNeverBegunAndABadOne) {
    namespace fs = std::filesystem;
    AddedTools tools;
    MainWindowFixture f;
    RunTree tree(1, 1);
    // Names that code page 932 cannot hold: a folder in Hangul and café.jpg.
    fs::create_directories(fs::path(tree.in) / L"\uD55C");
    fs::copy_file(SamplePath("Storm.jpg"), fs::path(tree.in) / L"\uD55C" / L"inner.jpg");
    fs::copy_file(SamplePath("Storm.jpg"), fs::path(tree.in) / L"caf\u00E9.jpg");

    f.SetFolders(tree.in, tree.out);
    SendMessageA(GetDlgItem(f.window, IDC_START), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return f.job.busy.load() == 0; }));

    EXPECT_EQ(WindowText(f.StatusBar()), Format(kConvertedFormat, 2) + Format(kFailedFormat, 3));
    EXPECT_EQ(f.job.counts.converted, 1);
    ASSERT_NE(tools.statusBarTip, nullptr);
    const std::string tip = StatusBarTip(tools.statusBarTip, f.window, f.StatusBar());
    EXPECT_EQ(LinesOf(tip), 3u) << tip;
    const std::string outside = ReasonOf(FailureReason::kNameOutsideCodePage).japanese;
    for (const std::string& line : {"?: " + outside, "caf?.jpg: " + outside,
                                    "broken0.jpg: " + std::string(ReasonOf(FailureReason::kCannotDecode).japanese)}) {
        EXPECT_NE(tip.find(line), std::string::npos) << line << " in\n" << tip;
    }
}

// A folder reached again through a link is skipped, not failed: the window
// shows it nowhere, and a run with nothing else has no tip.
TEST(MainWindow, ARecordOfSomethingSkippedReachesNeitherTheTipNorTheStatusBar) {
    AddedTools tools;
    MainWindowFixture f;
    SetWindowTextA(f.StatusBar(), "before");
    const FailureRecord skipped = FailureOf("link", FailureReason::kSameFolder);
    SendMessageA(f.window, WM_APP_FAILURE, 0, reinterpret_cast<LPARAM>(&skipped));
    EXPECT_EQ(WindowText(f.StatusBar()), "before");
    EXPECT_EQ(tools.statusBarTip, nullptr) << "a tool was registered for the status bar";

    const FailureRecord failed = FailureOf("bad.jpg");
    SendMessageA(f.window, WM_APP_FAILURE, 0, reinterpret_cast<LPARAM>(&failed));
    SendMessageA(f.window, WM_APP_FAILURE, 0, reinterpret_cast<LPARAM>(&skipped));
    ASSERT_NE(tools.statusBarTip, nullptr);
    const std::string line = "bad.jpg: " + std::string(ReasonOf(FailureReason::kCannotDecode).japanese);
    EXPECT_EQ(StatusBarTip(tools.statusBarTip, f.window, f.StatusBar()), line);
    EXPECT_EQ(WindowText(f.StatusBar()), line);
}

// One process, one window after another (as these tests make them): a window
// that has gone leaves the next neither its texts nor its failures, and the
// job no way to reach it.
TEST(MainWindow, AWindowThatHasGoneLeavesTheNextNothing) {
    AddedTools tools;
    const std::string reason = ReasonOf(FailureReason::kCannotDecode).japanese;
    {
        MainWindowFixture first;
        SendMessageA(first.window, WM_APP_STATUS, 1, reinterpret_cast<LPARAM>("thread=1"));
        const FailureRecord record = FailureOf("first.jpg");
        SendMessageA(first.window, WM_APP_FAILURE, 0, reinterpret_cast<LPARAM>(&record));
        ASSERT_EQ(first.WorkerPartText(), std::string("thread=1"));
        SendMessageA(first.window, WM_CLOSE, 0, 0);
        ASSERT_FALSE(IsWindow(first.window));
        EXPECT_EQ(first.job.statusBar, nullptr);
        EXPECT_EQ(first.job.observer.showText, nullptr);
        EXPECT_EQ(first.job.observer.recordFailure, nullptr);
    }
    MainWindowFixture second;
    EXPECT_EQ(second.WorkerPartText(), std::string());
    const FailureRecord record = FailureOf("second.jpg");
    SendMessageA(second.window, WM_APP_FAILURE, 0, reinterpret_cast<LPARAM>(&record));
    ASSERT_NE(tools.statusBarTip, nullptr);
    EXPECT_EQ(StatusBarTip(tools.statusBarTip, second.window, second.StatusBar()), "second.jpg: " + reason);
}

TEST(MainWindow, CloseDuringARunStopsItAndWaitsForTheWorkerBeforeTheWindowGoes) {
    MainWindowFixture f;
    RunTree tree(40, 0);
    ASSERT_TRUE(f.StartRunAndWaitForAFile(tree.in, tree.out));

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
