// Tilemint.exe as a person starts it: a child process with a command line,
// its window found and driven from outside, its exit code read.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/texts.h"
#include "tests/support/test_files.h"
#include "tests/support/window_win32.h"
#include "window/command_ids.h"

namespace {

namespace fs = std::filesystem;
using window_test::PumpUntil;
using window_test::WindowText;

struct FoundWindow {
    DWORD processId;
    HWND window;
};

BOOL CALLBACK FindProcessWindow(HWND candidate, LPARAM context) {
    auto* found = reinterpret_cast<FoundWindow*>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(candidate, &processId);
    char className[64] = {};
    GetClassNameA(candidate, className, sizeof className);
    // Visible only once creation, which fills the boxes, is over.
    if (processId != found->processId || std::string(className) != "Tilemint" || !IsWindowVisible(candidate)) {
        return TRUE;
    }
    found->window = candidate;
    return FALSE;
}

// One started Tilemint.exe; killed if a test leaves it running.
struct TilemintProcess {
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
    explicit TilemintProcess(const std::string& arguments) {
        std::string line = "\"" TILEMINT_GUI_PATH "\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            ADD_FAILURE() << "cannot start " << line;
            return;
        }
        FoundWindow found{process.dwProcessId, nullptr};
        PumpUntil([&] {
            EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&found));
            return found.window != nullptr;
        }, std::chrono::seconds(30));
        window = found.window;
    }
    ~TilemintProcess() {
        if (process.hProcess == nullptr) return;
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Asks the window to close, as the title bar's close button does, and
    // waits for the program to end; its exit code, or -1.
    int CloseAndWait() const {
        PostMessageA(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return static_cast<int>(code);
    }
    std::string Box(int id) const { return WindowText(GetDlgItem(window, id)); }
    HWND StatusBar() const { return FindWindowExA(window, nullptr, STATUSCLASSNAMEA, nullptr); }
};

std::string DefaultOutputRoot() {
    char desktop[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, FALSE);
    return Join(desktop, "Tilemint");
}

struct StartCase {
    const char* label;
    std::string arguments;
    std::string inputBox;
};

TEST(TilemintExe, CommandLineFillsTheInputBoxDefaultOutputOnTheDesktopExitZeroOnClose) {
    const StartCase kCases[] = {
        {"none", "", ""},
        {"quoted folder with blanks", "\"C:\\my photos\\new\"", "C:\\my photos\\new"},
        {"folder and number", "D:\\x,y 5", "D:\\x,y"},
        {"folder of 300 bytes", "C:\\" + std::string(297, 'a'), ""},
    };
    for (const StartCase& c : kCases) {
        SCOPED_TRACE(c.label);
        TilemintProcess tilemint(c.arguments);
        ASSERT_NE(tilemint.window, nullptr);
        EXPECT_EQ(tilemint.Box(IDC_INPUT_FOLDER), c.inputBox);
        EXPECT_EQ(tilemint.Box(IDC_OUTPUT_FOLDER), DefaultOutputRoot());
        EXPECT_EQ(tilemint.CloseAndWait(), 0);
    }
}

TEST(TilemintExe, CloseDuringARunWaitsForTheFileUnderWayThenExitsZeroLeavingWholeIcons) {
    TempFolder temp;
    const std::string in = Join(temp.path, "photos");
    MakeFolders(in);
    constexpr int kPhotos = 40;
    for (int i = 0; i < kPhotos; ++i) CopySample("Storm.jpg", Join(in, "p" + std::to_string(i) + ".jpg"));
    const fs::path out = DefaultOutputRoot();
    std::error_code ignored;
    fs::remove_all(out, ignored);

    TilemintProcess tilemint("\"" + in + "\"");
    ASSERT_NE(tilemint.window, nullptr);
    SendMessageA(GetDlgItem(tilemint.window, IDC_START), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return WindowText(tilemint.StatusBar()).find(" out=") != std::string::npos; }));
    EXPECT_EQ(tilemint.CloseAndWait(), 0);

    int icons = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        EXPECT_EQ(entry.path().extension(), ".ico") << entry.path();  // no temporary file left
        EXPECT_EQ(entry.file_size(), 325638u) << entry.path();
        ++icons;
    }
    EXPECT_GE(icons, 1);
    EXPECT_LT(icons, kPhotos);  // the close stopped the run
    fs::remove_all(out, ignored);
}

// Run by window_end_to_end.sh, which maps a drive letter to a tree of real
// photos and names its folder in TILEMINT_E2E_INPUT.
TEST(WindowEndToEnd, StartPressedFromOutsideMirrorsTheTreeOfPhotosIntoWholeIcons) {
    const char* input = std::getenv("TILEMINT_E2E_INPUT");
    if (input == nullptr) GTEST_SKIP() << "needs the drive letter that window_end_to_end.sh maps";
    const fs::path in = input;
    const fs::path out = DefaultOutputRoot();
    std::error_code ignored;
    fs::remove_all(out, ignored);
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(in)) {
        const std::string extension = entry.path().extension().string();
        pictures += _stricmp(extension.c_str(), ".jpg") == 0 ? 1 : 0;
    }
    ASSERT_GT(pictures, 0);

    TilemintProcess tilemint("\"" + in.string() + "\"");
    ASSERT_NE(tilemint.window, nullptr);
    SendMessageA(GetDlgItem(tilemint.window, IDC_START), BM_CLICK, 0, 0);
    char closing[MAX_PATH];
    snprintf(closing, sizeof closing, kConvertedFormat, pictures);
    EXPECT_TRUE(PumpUntil([&] { return WindowText(tilemint.StatusBar()) == closing; }))
        << WindowText(tilemint.StatusBar());
    EXPECT_EQ(tilemint.CloseAndWait(), 0);

    int icons = 0;
    for (const auto& entry : fs::recursive_directory_iterator(in)) {
        if (_stricmp(entry.path().extension().string().c_str(), ".jpg") != 0) continue;
        const fs::path icon = (out / fs::relative(entry.path(), in)).replace_extension(".ico");
        ASSERT_TRUE(fs::exists(icon)) << icon;
        EXPECT_EQ(fs::file_size(icon), 325638u) << icon;
        ++icons;
    }
    EXPECT_EQ(icons, pictures);
    fs::remove_all(out, ignored);
}

}  // namespace

namespace {

// The program's resources as the shell and the loader read them.
struct ModuleResources {
    HMODULE module = LoadLibraryExA(TILEMINT_GUI_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ~ModuleResources() {
        if (module != nullptr) FreeLibrary(module);
    }
    std::string Bytes(LPCSTR type, LPCSTR name) const {
        HRSRC found = FindResourceA(module, name, type);
        if (found == nullptr) return {};
        const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        return std::string(data, SizeofResource(module, found));
    }
};

std::string VersionValue(const std::vector<char>& block, const char* name) {
    char* value = nullptr;
    UINT size = 0;
    const std::string query = std::string("\\StringFileInfo\\041103a4\\") + name;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &size)) return {};
    return std::string(value);
}

TEST(TilemintExe, ResourcesHoldTheIconTheJapaneseVersionBlockAndAManifestAsInvoker) {
    ModuleResources resources;
    ASSERT_NE(resources.module, nullptr);

    // The icon group 1084: one entry of 32 x 32 pixels at 24 bits per pixel.
    const std::string group = resources.Bytes(MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(1084));  // RT_GROUP_ICON
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(static_cast<uint8_t>(group[4]), 1);   // one image
    EXPECT_EQ(static_cast<uint8_t>(group[6]), 32);  // width
    EXPECT_EQ(static_cast<uint8_t>(group[7]), 32);  // height
    EXPECT_EQ(static_cast<uint8_t>(group[12]), 24);  // bits per pixel

    const std::string manifest = resources.Bytes(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));  // RT_MANIFEST
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);

    const DWORD size = GetFileVersionInfoSizeA(TILEMINT_GUI_PATH, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(TILEMINT_GUI_PATH, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 1u);
    EXPECT_EQ(fixed->dwFileVersionLS, (2012u << 16) | 1002u);
    EXPECT_EQ(VersionValue(block, "ProductName"), "Tilemint");
    EXPECT_EQ(VersionValue(block, "FileVersion"), "2.1.2012.1002");
}

}  // namespace
