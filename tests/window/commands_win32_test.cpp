/*
 * Tests the window's commands on a real main window, a new one for each test or round. A test
 * sends the message or calls the handler that a user's action would reach, then reads back the
 * boxes and the job's fields. A modal dialog holds the test's thread, so a DialogWatcher answers
 * it from a second thread. Real runs need PumpUntil, because the worker's texts arrive as messages
 * for the test's thread. Where a test sets busy by hand to pose as a run, it sets it back to 0
 * before the fixture closes the window.
 */
#include "window/commands_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "convert/texts.h"
#include "tests/support/test_files.h"
#include "tests/support/window_win32.h"

namespace {

using window_test::MainWindowFixture;
using window_test::PumpUntil;
using window_test::RunTree;
using window_test::WindowText;

// Reads the list from top to bottom, so a comparison covers order as well as content. An entry has
// to fit in kMaxPath bytes with its zero, as CB_GETLBTEXT takes no buffer size.
std::vector<std::string> Entries(HWND box) {
    std::vector<std::string> entries;
    const LRESULT count = SendMessageA(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[kMaxPath] = {};
        SendMessageA(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.emplace_back(text);
    }
    return entries;
}

// Leaves the box with no entry selected: the reset drops the selection and adding a string makes
// none. CB_GETCURSEL therefore gives -1 until something else selects, which the drop test relies
// on.
void Fill(HWND box, const std::vector<std::string>& entries) {
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries) {
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
}

struct PushCase {
    const char* label;
    std::vector<std::string> entries;
    std::string path;
    // The whole list expected, not just its top, so a lost or doubled entry shows too.
    std::vector<std::string> after;  // entry 0 selected
};

// In the first case three entries stay three: "d:\photos" leaves the bottom, the new spelling
// "D:\Photos" goes on top, and the other two keep their order.
TEST(PushFolderToTop, ChosenFolderFirstAndSelectedLetterCaseIgnoredNoTwoEqual) {
    const PushCase kCases[] = {
        {"replaces its other case", {"d:\\a", "e:\\b", "d:\\photos"}, "D:\\Photos", {"D:\\Photos", "d:\\a", "e:\\b"}},
        {"new on top", {"C:\\x", "C:\\y"}, "C:\\z", {"C:\\z", "C:\\x", "C:\\y"}},
        {"already on top", {"C:\\x", "C:\\y"}, "C:\\x", {"C:\\x", "C:\\y"}},
        {"empty box", {}, "C:\\new", {"C:\\new"}},
    };
    MainWindowFixture f;
    HWND box = GetDlgItem(f.window, IDC_INPUT_FOLDER);
    for (const PushCase& c : kCases) {
        SCOPED_TRACE(c.label);
        Fill(box, c.entries);
        PushFolderToTop(box, c.path.c_str());
        EXPECT_EQ(Entries(box), c.after);
        EXPECT_EQ(SendMessageA(box, CB_GETCURSEL, 0, 0), 0);
    }
}

// A drop handle as the shell makes one: DROPFILES, then the ANSI paths, each
// zero-terminated, and one more zero.
HDROP MakeDrop(const std::vector<std::string>& paths) {
    // The 1 is for the zero that ends the list. Two paths of 4 and 5 characters need 20 + 1 + 5 +
    // 6 = 32 bytes, DROPFILES taking 20.
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths) bytes += path.size() + 1;
    // GHND zeroes the block, so the closing extra zero and the unused DROPFILES fields need no
    // write of their own.
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = FALSE;
    char* next = reinterpret_cast<char*>(files) + sizeof(DROPFILES);
    for (const std::string& path : paths) {
        std::memcpy(next, path.c_str(), path.size() + 1);
        next += path.size() + 1;
    }
    GlobalUnlock(memory);
    // The handle is not freed here: by the shell's convention the receiver of WM_DROPFILES ends it
    // with DragFinish.
    return static_cast<HDROP>(memory);
}

struct DropCase {
    const char* label;
    std::vector<std::string> dropped;  // below the test's folder unless absolute
    std::vector<std::string> after;    // likewise; "C:\old" was there before
    bool busy;
};

// In the first case "a\x.jpg" puts "a" on top, "a\y.jpg" finds it there already, and "b" then goes
// above it: b, a, C:\old. A path that does not exist is expected whole, since nothing tells
// whether it is a file or a folder.
TEST(DroppedFiles, EachItemsFolderOnTopTheLastSelectedCutPathsLeftOutNothingDuringARun) {
    TempFolder temp;
    MakeFolders(Join(temp.path, "a"));
    MakeFolders(Join(temp.path, "b"));
    WriteText(Join(Join(temp.path, "a"), "x.jpg"), "x");
    WriteText(Join(Join(temp.path, "a"), "y.jpg"), "y");
    // 303 characters. The case expects this path to be left out altogether, not shortened, and the
    // "b" dropped with it still to be taken.
    const std::string tooLong = "C:\\" + std::string(300, 'z');
    const DropCase kCases[] = {
        {"two files and a folder", {"a\\x.jpg", "a\\y.jpg", "b"}, {"b", "a", "C:\\old"}, false},
        {"a path that does not exist", {"nowhere\\x.jpg"}, {"nowhere\\x.jpg", "C:\\old"}, false},
        {"a path longer than a buffer", {tooLong, "b"}, {"b", "C:\\old"}, false},
        {"during a run", {"b"}, {"C:\\old"}, true},
    };
    MainWindowFixture f;
    HWND box = GetDlgItem(f.window, IDC_INPUT_FOLDER);
    // The rfind from position 0 is a test for the prefix: paths that begin with "C:\" stay as they
    // are, the rest go below the temporary folder.
    const auto place = [&](const std::string& path) { return path.rfind("C:\\", 0) == 0 ? path : Join(temp.path, path); };
    for (const DropCase& c : kCases) {
        SCOPED_TRACE(c.label);
        Fill(box, {"C:\\old"});
        std::vector<std::string> dropped;
        for (const std::string& path : c.dropped) dropped.push_back(place(path));
        std::vector<std::string> after;
        for (const std::string& path : c.after) after.push_back(place(path));
        f.job.busy.store(c.busy ? 1 : 0);
        // SendMessage returns only after the window has handled the drop, so busy can be put back
        // on the next line.
        SendMessageA(f.window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(dropped)), 0);
        f.job.busy.store(0);
        EXPECT_EQ(Entries(box), after);
        // Fill left nothing selected, so -1 shows that a drop during a run did not touch the
        // selection either.
        EXPECT_EQ(SendMessageA(box, CB_GETCURSEL, 0, 0), c.busy ? -1 : 0);
    }
}

// A dialog box is shown once it is made and initialised.
BOOL CALLBACK FindShownDialog(HWND candidate, LPARAM found) {
    char className[16] = {};
    GetClassNameA(candidate, className, sizeof className);
    // "#32770" is the system's window class for dialog boxes, message boxes included. TRUE moves
    // on to the next window; FALSE further down ends the search at the first match.
    if (std::strcmp(className, "#32770") != 0 || !IsWindowVisible(candidate)) return TRUE;
    *reinterpret_cast<HWND*>(found) = candidate;
    return FALSE;
}

// Acts on the first dialog box of this thread's windows that appears within
// the time, as a person would (the modal loop runs on the test's thread);
// joined when it goes.
struct DialogWatcher {
    std::thread thread;
    template <typename Act>
    DialogWatcher(DWORD ownerThread, Act act, int seconds) {
        // act is copied into the thread and runs there, so whatever it captured by reference must
        // outlive the watcher.
        thread = std::thread([this, ownerThread, act, seconds] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            // Without a dialog the thread gives up at the deadline, so a test that expects none
            // always waits out the full time.
            while (std::chrono::steady_clock::now() < deadline) {
                HWND dialog = nullptr;
                EnumThreadWindows(ownerThread, FindShownDialog, reinterpret_cast<LPARAM>(&dialog));
                if (dialog != nullptr) {
                    act(dialog);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // Blocks until act has returned or the time is up. The tests put the watcher in a block of its
    // own, so that what act wrote is complete before they read it.
    ~DialogWatcher() { thread.join(); }
};

// Posted, not sent, so the watcher's thread does not wait while the dialog closes.
void PressOk(HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); }

TEST(Commands, DuringARunStartAndTheChoosersDoNothing) {
    MainWindowFixture f;
    f.job.busy.store(1);  // a run as far as the commands can tell
    // An arbitrary mark: a start that began a run would be expected to change the count, and the
    // check for 7 below would fail.
    f.job.processed = 7;
    HWND box = GetDlgItem(f.window, IDC_OUTPUT_FOLDER);
    for (const int command : {IDC_START, IDC_BROWSE_INPUT, IDC_BROWSE_OUTPUT}) {
        SCOPED_TRACE(command);
        std::atomic<bool> opened{false};
        {
            // Should a chooser open after all, it is noted and closed, so the test fails instead
            // of hanging in the modal loop. With none, each command costs the watcher's 2 seconds.
            DialogWatcher watcher(GetCurrentThreadId(), [&opened](HWND dialog) {
                opened = true;
                PressOk(dialog);
            }, 2);
            HandleCommand(f.window, &f.job, command);
        }
        EXPECT_FALSE(opened.load()) << "a chooser opened during a run";
    }
    EXPECT_EQ(f.job.processed, 7);
    EXPECT_EQ(std::string(f.job.settings.inputRoot), "C:\\in");
    EXPECT_EQ(Entries(box), std::vector<std::string>{"C:\\out"});
    f.job.busy.store(0);
}

TEST(Commands, StartWithAnEmptyOutputBoxStartsNoRun) {
    MainWindowFixture f("C:\\in", "");
    // Set by hand as a mark: if start went as far as clearing the stop flag for a new run, the
    // last check would fail.
    f.job.cancel.store(1);
    HandleCommand(f.window, &f.job, IDC_START);
    EXPECT_EQ(f.job.busy.load(), 0);
    EXPECT_EQ(std::string(f.job.settings.inputRoot), "C:\\in");
    EXPECT_EQ(f.job.settings.outputRoot[0], '\0');
    EXPECT_EQ(f.job.cancel.load(), 1);  // nothing of a run was begun
}

// Stops a run of 40 photos once the first is counted. The icons on disk must equal the count, so
// the file under way was neither dropped half written nor left uncounted.
TEST(Commands, StopFinishesTheFileUnderWayShowsTheCountAndClearsBusy) {
    MainWindowFixture f;
    RunTree tree(40, 0);
    ASSERT_TRUE(f.StartRunAndWaitForAFile(tree.in, tree.out));
    SendMessageA(GetDlgItem(f.window, IDC_STOP), BM_CLICK, 0, 0);
    // Pumping is what lets the worker's last texts reach the status bar before it is read.
    ASSERT_TRUE(PumpUntil([&] { return f.job.busy.load() == 0; }));
    char closing[kMaxPath];
    snprintf(closing, sizeof closing, kConvertedFormat, f.job.processed);
    EXPECT_EQ(WindowText(f.StatusBar()), closing + std::string(kStoppedText));
    // Shows that the stop cut the run short, not that it came after the last photo.
    EXPECT_LT(f.job.processed, 40);
    EXPECT_EQ(tree.CompleteIcons(), f.job.processed);
    EXPECT_EQ(f.job.cancel.load(), 1);
    EXPECT_TRUE(IsWindow(f.window));
}

// Esc as the dialog keyboard interface of the message loop meets it.
void PressEscape(HWND window) {
    MSG message = {};
    // IsDialogMessage takes only messages for the window or its children, so the key is addressed
    // to a button. It turns Esc into a WM_COMMAND with IDCANCEL for the window.
    message.hwnd = GetDlgItem(window, IDC_START);
    message.message = WM_KEYDOWN;
    message.wParam = VK_ESCAPE;
    ASSERT_TRUE(IsDialogMessageA(window, &message));
}

TEST(Commands, EscapeClosesTheIdleWindowAndStopsARunBeforeClosing) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "idle");
        MainWindowFixture f;
        RunTree tree(running ? 40 : 0, 0);
        if (running) {
            ASSERT_TRUE(f.StartRunAndWaitForAFile(tree.in, tree.out));
        }
        PressEscape(f.window);
        EXPECT_EQ(f.job.cancel.load(), 1);
        // Checked before any message is pumped: the idle window is gone already, while one with a
        // run still stands and goes during the wait below.
        EXPECT_EQ(IsWindow(f.window) != FALSE, running) << "the window waits for a run alone";
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(f.window); }));
        EXPECT_EQ(f.job.busy.load(), 0);
        // Only a run makes the output folder; without it CompleteIcons would throw when it opens
        // the directory.
        if (running) {
            EXPECT_LT(tree.CompleteIcons(), 40);
        }
    }
}

struct OpenCase {
    const char* label;
    std::vector<std::string> entries;
    std::vector<std::string> opened;
};

// Kept outside the test because RecordOpened is a plain function that gets nothing but the folder.
// Cleared before each case.
std::vector<std::string> openedFolders;
void RecordOpened(const char* folder) { openedFolders.emplace_back(folder); }

TEST(Commands, OpenHandsTheSelectedFolderWithoutItsTrailingSeparatorToTheShell) {
    const OpenCase kCases[] = {
        {"trailing backslash", {"C:\\photos\\"}, {"C:\\photos"}},
        {"plain folder", {"D:\\a b"}, {"D:\\a b"}},
        {"a root keeps its own", {"C:\\"}, {"C:\\"}},
        // The default output folder before the first run: the shell says it is not there.
        {"a folder not there yet", {"C:\\no such\\Tilemint"}, {"C:\\no such\\Tilemint"}},
        {"empty box", {}, {}},
    };
    MainWindowFixture f;
    for (const OpenCase& c : kCases) {
        SCOPED_TRACE(c.label);
        for (const int box : {IDC_INPUT_FOLDER, IDC_OUTPUT_FOLDER}) {
            Fill(GetDlgItem(f.window, box), c.entries);
            // On an empty box this fails and leaves no selection, the state in which nothing may
            // be opened.
            SendMessageA(GetDlgItem(f.window, box), CB_SETCURSEL, 0, 0);
        }
        openedFolders.clear();
        OpenSelectedFolder(f.window, IDC_OPEN_INPUT, RecordOpened);
        OpenSelectedFolder(f.window, IDC_OPEN_OUTPUT, RecordOpened);
        OpenSelectedFolder(f.window, IDC_START, RecordOpened);  // no open command: nothing
        // Both boxes hold the same entries, so each expected folder comes once for the input
        // command and once for the output one. A third copy would mean IDC_START had opened
        // something.
        std::vector<std::string> twice = c.opened;
        twice.insert(twice.end(), c.opened.begin(), c.opened.end());
        EXPECT_EQ(openedFolders, twice);
    }
}

std::string DialogText(HWND dialog, int id) {
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

TEST(Commands, VersionBoxShowsItsCaptionIconFourLinesAndOneButton) {
    MainWindowFixture f;
    std::string caption;
    std::string text;
    bool icon = false;
    int buttons = 0;
    {
        // Everything is copied out while the box still stands; after PressOk its windows may go at
        // any moment.
        DialogWatcher watcher(GetCurrentThreadId(), [&](HWND box) {
            caption = WindowText(box);
            text = DialogText(box, 0xFFFF);  // the message text's static
            for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
                char className[32] = {};
                GetClassNameA(child, className, sizeof className);
                if (_stricmp(className, "Button") == 0) ++buttons;
                if (SendMessageA(child, STM_GETICON, 0, 0) != 0) icon = true;
            }
            PressOk(box);
        }, 20);
        // Returns only when the message box has been closed, which the watcher does.
        HandleCommand(f.window, &f.job, IDC_ABOUT);
    }
    EXPECT_EQ(caption, kVersionCaption);
    EXPECT_EQ(text, kVersionText);
    // Three line breaks make four lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_TRUE(icon);
    EXPECT_EQ(buttons, 1);
}

// The text of the item selected in the chooser's folder tree.
std::string SelectedTreeItem(HWND chooser) {
    // Looks at the chooser's direct children. With no tree found or no item selected yet, the text
    // stays empty, and the caller's loop takes that as not there yet.
    HWND tree = FindWindowExA(chooser, nullptr, WC_TREEVIEWA, nullptr);
    char text[kMaxPath] = {};
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    // The tree writes through this pointer, which works because the chooser belongs to this
    // process.
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (item.hItem != nullptr) SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return text;
}

TEST(Commands, ChooserOpensCentredAndPutsTheChosenFolderOnTop) {
    CoInitialize(nullptr);  // the shell's chooser needs COM, as start-up gives it
    TempFolder temp;
    MainWindowFixture f;
    RECT rect = {};
    {
        DialogWatcher watcher(GetCurrentThreadId(), [&](HWND chooser) {
            // Taken first, as the chooser opened, before the selection is changed.
            GetWindowRect(chooser, &rect);
            // The folder tree follows the selection in its own time, and may
            // still be filling when the first request comes: ask again.
            for (int i = 0; i < 750 && SelectedTreeItem(chooser) != FileNameOf(temp.path.c_str()); ++i) {
                // Sent at rounds 0, 50, 100 and so on, about once a second and 15 times at most;
                // TRUE says that the last argument is a path, not an item list. After 750 rounds
                // OK is pressed whatever is selected.
                if (i % 50 == 0) SendMessageA(chooser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(temp.path.c_str()));
                Sleep(20);
            }
            PressOk(chooser);
        }, 30);
        HandleCommand(f.window, &f.job, IDC_BROWSE_OUTPUT);
    }
    // One pixel of play, since both halvings drop the remainder.
    EXPECT_NEAR((rect.left + rect.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    const std::vector<std::string> entries = Entries(GetDlgItem(f.window, IDC_OUTPUT_FOLDER));
    ASSERT_EQ(entries.size(), 2u);
    // Letter case is left open, as the shell may spell the path differently.
    EXPECT_STRCASEEQ(entries[0].c_str(), temp.path.c_str());
    EXPECT_EQ(entries[1], "C:\\out");
    CoUninitialize();
}

}  // namespace
