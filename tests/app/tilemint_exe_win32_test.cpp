// Tilemint.exe as a person starts it: a child process with a command line,
// its window found and driven from outside, its exit code read.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/failures.h"
#include "convert/fit.h"
#include "convert/texts.h"
#include "tests/support/cli_child.h"
#include "tests/support/ico_reader.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/test_files.h"
#include "tests/support/window_win32.h"
#include "tilemint_version.h"
#include "window/command_ids.h"
#include "window/texts.h"

namespace {

namespace fs = std::filesystem;
using window_test::PumpUntil;
using window_test::WindowText;

bool IsShown(HWND window) { return IsWindowVisible(window) != FALSE; }

// A top-level window of one process, by its class, that wanted takes: by
// default a visible one. The main window is visible only once creation,
// which fills the boxes, is over; a tooltip control while it shows a tip.
struct FoundWindow {
    DWORD processId;
    const char* className;
    bool (*wanted)(HWND) = IsShown;
    HWND window = nullptr;
};

BOOL CALLBACK FindProcessWindow(HWND candidate, LPARAM context) {
    auto* found = reinterpret_cast<FoundWindow*>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(candidate, &processId);
    char className[64] = {};
    GetClassNameA(candidate, className, sizeof className);
    if (processId != found->processId || _stricmp(className, found->className) != 0 || !found->wanted(candidate)) {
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
        FoundWindow found{process.dwProcessId, kWindowClassName};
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
    std::string Status() const { return WindowText(StatusBar()); }
    void Press(int id) const { SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0); }
    bool WaitForStatus(const std::string& text) const {
        return PumpUntil([&] { return Status() == text; });
    }
    // Until a file is under way: "変換=N out=... in=...".
    bool WaitForAFile() const {
        return PumpUntil([&] { return Status().find(" out=") != std::string::npos; });
    }
};

std::string DefaultOutputRoot() {
    char desktop[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, FALSE);
    return Join(desktop, "Tilemint");
}

// The folder "photos" in temp with count copies of one sample: a run long
// enough to be stopped or closed while a file is under way.
std::string MakePhotos(const TempFolder& temp, int count) {
    const std::string in = Join(temp.path, "photos");
    MakeFolders(in);
    for (int i = 0; i < count; ++i) CopySample("Storm.jpg", Join(in, "p" + std::to_string(i) + ".jpg"));
    return in;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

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
    constexpr int kPhotos = 40;
    const std::string in = MakePhotos(temp, kPhotos);
    const fs::path out = DefaultOutputRoot();
    std::error_code ignored;
    fs::remove_all(out, ignored);

    TilemintProcess tilemint(Quoted(in));
    ASSERT_NE(tilemint.window, nullptr);
    tilemint.Press(IDC_START);
    ASSERT_TRUE(tilemint.WaitForAFile());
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

TEST(TilemintExe, AfterARunWithFailuresTheMouseOnTheStatusBarShowsWhichFilesFailedAndWhy) {
    TempFolder temp;
    const std::string in = Join(temp.path, "photos");
    MakeFolders(Join(in, "sub"));
    CopySample("Storm.jpg", Join(in, "good.jpg"));
    WriteText(Join(in, "first.jpg"), "no picture");
    WriteText(Join(Join(in, "sub"), "second.jpg"), "no picture either");

    TilemintProcess tilemint(Quoted(in));
    ASSERT_NE(tilemint.window, nullptr);
    tilemint.Press(IDC_START);
    ASSERT_TRUE(tilemint.WaitForStatus(Format(kConvertedFormat, 3) + Format(kFailedFormat, 2))) << tilemint.Status();

    // The real pointer onto the first part, as a user's mouse; the tip shows
    // once the pointer rests, after a small move.
    RECT bar = {};
    GetWindowRect(tilemint.StatusBar(), &bar);
    const int y = (bar.top + bar.bottom) / 2;
    SetCursorPos(bar.left + 40, y);
    Sleep(100);
    SetCursorPos(bar.left + 42, y);
    FoundWindow tip{tilemint.process.dwProcessId, TOOLTIPS_CLASSA};
    EXPECT_TRUE(PumpUntil([&] {
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&tip));
        return tip.window != nullptr;
    }, std::chrono::seconds(30))) << "no tooltip showed";
    const std::string text = WindowText(tip.window);
    const std::string reason = ReasonOf(FailureReason::kCannotDecode).japanese;
    EXPECT_NE(text.find("first.jpg: " + reason), std::string::npos) << text;
    EXPECT_NE(text.find(Join("sub", "second.jpg") + ": " + reason), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line for each failure counted:\n" << text;
    EXPECT_EQ(tilemint.CloseAndWait(), 0);
}

TEST(TilemintExe, AStoppedRunSaysSoAndAMissingInputFolderIsAFailure) {
    TempFolder temp;
    const std::string in = MakePhotos(temp, 40);
    {
        SCOPED_TRACE("stopped");
        TilemintProcess tilemint(Quoted(in));
        ASSERT_NE(tilemint.window, nullptr);
        tilemint.Press(IDC_START);
        ASSERT_TRUE(tilemint.WaitForAFile());
        tilemint.Press(IDC_STOP);
        // The closing text: the count of files begun, then the stop.
        EXPECT_TRUE(PumpUntil([&] {
            const std::string status = tilemint.Status();
            return status.size() > strlen(kStoppedText) &&
                   status.compare(status.size() - strlen(kStoppedText), std::string::npos, kStoppedText) == 0;
        })) << tilemint.Status();
        EXPECT_EQ(tilemint.Status().find(" out="), std::string::npos);
        EXPECT_EQ(tilemint.CloseAndWait(), 0);
    }
    {
        SCOPED_TRACE("missing input folder");
        TilemintProcess tilemint(Quoted(Join(temp.path, "unplugged")));
        ASSERT_NE(tilemint.window, nullptr);
        tilemint.Press(IDC_START);
        EXPECT_TRUE(tilemint.WaitForStatus(Format(kConvertedFormat, 0) + Format(kFailedFormat, 1))) << tilemint.Status();
        EXPECT_EQ(tilemint.CloseAndWait(), 0);
    }
}

// The close waits for the file under way; 開始 pressed meanwhile, again and
// again, must not begin a run that keeps the window up.
TEST(TilemintExe, StartPressedRightAfterACloseDuringARunStartsNothing) {
    TempFolder temp;
    TilemintProcess tilemint(Quoted(MakePhotos(temp, 40)));
    ASSERT_NE(tilemint.window, nullptr);
    tilemint.Press(IDC_START);
    const std::string second = Format(kConvertedFormat, 2) + " out=";
    ASSERT_TRUE(PumpUntil([&] { return tilemint.Status().rfind(second, 0) == 0; })) << tilemint.Status();

    PostMessageA(tilemint.window, WM_CLOSE, 0, 0);
    // A new run would begin again at the first file.
    const std::string first = Format(kConvertedFormat, 1) + " out=";
    bool restarted = false;
    PumpUntil([&] {
        tilemint.Press(IDC_START);
        restarted = restarted || tilemint.Status().rfind(first, 0) == 0;
        return restarted || !IsWindow(tilemint.window);
    });
    EXPECT_FALSE(restarted);
    EXPECT_EQ(WaitForSingleObject(tilemint.process.hProcess, 60000), WAIT_OBJECT_0);
}

// Photos of the shapes the fitting treats apart: a camera's landscape and
// portrait, odd cuts and margins, a square, one smaller than the icon, and
// one so wide that Shrink leaves the small sides' canvases empty.
struct PhotoSize {
    int32_t width;
    int32_t height;
};
constexpr PhotoSize kPhotoSizes[] = {{4000, 3000}, {3000, 4000}, {641, 480}, {480, 641},
                                     {300, 300},   {20, 10},     {999, 10}};

std::string PhotoName(const PhotoSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Every pixel of every image against the geometry: opaque inside the drawn
// rectangle (the whole square in Crop), clear outside it. The 32-bit images
// say so by their alpha, the 8- and 4-bit ones by their mask.
void ExpectCoveredAsFitted(const IcoFile& ico, const PhotoSize& size, bool crop) {
    for (const IcoImage& image : ico.images) {
        const int32_t side = image.width;
        const Rect drawn = FitPictureToSide(size.width, size.height, side, crop ? 1 : 0).drawn;
        int wrong = 0;
        std::string first;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool inside = x >= drawn.left && x < drawn.right && y >= drawn.top && y < drawn.bottom;
                const bool right = image.bitCount == 32 ? PixelAt(image, x, y)[3] == (inside ? 255 : 0)
                                                        : MaskBitAt(image, x, y) == !inside;
                if (right) continue;
                if (wrong++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        EXPECT_EQ(wrong, 0) << side << " px at " << image.bitCount << " bpp: " << wrong
                            << " pixels not as the geometry says, the first at " << first;
    }
}

// The window's own run over the photos in the mode chosen by its button;
// the icons land in the default output folder.
void RunWindowOver(const std::string& in, int mode, size_t photos) {
    TilemintProcess tilemint(Quoted(in));
    ASSERT_NE(tilemint.window, nullptr);
    tilemint.Press(mode);
    tilemint.Press(IDC_START);
    EXPECT_TRUE(tilemint.WaitForStatus(Format(kConvertedFormat, static_cast<int>(photos)))) << tilemint.Status();
    EXPECT_EQ(tilemint.CloseAndWait(), 0);
}

// GDI+ samples past the source rectangle's edges unless told to mirror
// there; the window's Crop then left a clear column in the icons of a
// camera's 4000 x 3000 photos.
TEST(TilemintExe, CropFillsEverySquareAndShrinkLeavesClearExactlyTheMarginsOfTheGeometry) {
    TempFolder temp;
    const std::string in = Join(temp.path, "photos");
    MakeFolders(in);
    for (const PhotoSize& size : kPhotoSizes) {
        // Smooth ramps: nothing a side of the icon could take for a margin.
        JpegRecipe recipe;
        recipe.width = size.width;
        recipe.height = size.height;
        recipe.colourAt = [&size](int32_t x, int32_t y) {
            return Bgra{static_cast<uint8_t>(64 + 128 * y / size.height), static_cast<uint8_t>(64 + 128 * x / size.width),
                        200, 255};
        };
        WriteBytes(Join(in, PhotoName(size) + ".jpg"), MakeJpeg(recipe));
    }
    const fs::path out = DefaultOutputRoot();
    std::error_code ignored;
    for (const int mode : {IDC_CROP, IDC_SHRINK}) {
        const bool crop = mode == IDC_CROP;
        SCOPED_TRACE(crop ? "Crop" : "Shrink");
        fs::remove_all(out, ignored);
        RunWindowOver(in, mode, std::size(kPhotoSizes));
        for (const PhotoSize& size : kPhotoSizes) {
            SCOPED_TRACE(PhotoName(size));
            const std::vector<uint8_t> bytes = ReadWholeFile((out / (PhotoName(size) + ".ico")).string());
            IcoFile ico;
            ASSERT_TRUE(ParseIco(bytes, &ico));
            ExpectCoveredAsFitted(ico, size, crop);
        }
    }
    fs::remove_all(out, ignored);
}

// The failure tip's control, shown or not: the tooltip control that wraps at
// 600 pixels (the buttons' wraps at 200).
bool IsFailureTip(HWND tooltip) { return SendMessageA(tooltip, TTM_GETMAXTIPWIDTH, 0, 0) == 600; }

bool IsLink(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The pictures below folder, without entering its links, by their paths
// relative to folder.
std::vector<fs::path> PicturesBelow(const fs::path& folder) {
    std::vector<fs::path> pictures;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (IsLink(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        if (_stricmp(it->path().extension().string().c_str(), ".jpg") == 0) {
            pictures.push_back(fs::relative(it->path(), folder));
        }
    }
    return pictures;
}

// Run by window_end_to_end.sh, which maps a drive letter to a tree of real
// photos and names its folder in TILEMINT_E2E_INPUT. The tree also holds two
// links to one folder of photos beside it: walked once, by one of them, and
// the other route skipped, which is no failure and shows no tip.
TEST(WindowEndToEnd, StartPressedFromOutsideMirrorsTheTreeOfPhotosIntoWholeIcons) {
    const char* input = std::getenv("TILEMINT_E2E_INPUT");
    if (input == nullptr) GTEST_SKIP() << "needs the drive letter that window_end_to_end.sh maps";
    const fs::path in = input;
    const fs::path out = DefaultOutputRoot();
    std::error_code ignored;
    fs::remove_all(out, ignored);
    const std::vector<fs::path> pictures = PicturesBelow(in);
    ASSERT_GT(pictures.size(), 0u);
    std::vector<fs::path> links;
    for (const auto& entry : fs::directory_iterator(in)) {
        if (IsLink(entry.path())) links.push_back(entry.path().filename());
    }
    ASSERT_EQ(links.size(), 2u) << "window_end_to_end.sh links one folder twice";
    const size_t linkedPictures = PicturesBelow(in / links[0]).size();
    ASSERT_GT(linkedPictures, 0u);

    TilemintProcess tilemint(Quoted(in.string()));
    ASSERT_NE(tilemint.window, nullptr);
    tilemint.Press(IDC_START);
    const std::string closing = Format(kConvertedFormat, static_cast<int>(pictures.size() + linkedPictures));
    EXPECT_TRUE(tilemint.WaitForStatus(closing)) << tilemint.Status();
    // The records come before the closing text: by now the tip would have its tool.
    FoundWindow tip{tilemint.process.dwProcessId, TOOLTIPS_CLASSA, IsFailureTip};
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&tip));
    ASSERT_NE(tip.window, nullptr);
    EXPECT_EQ(SendMessageA(tip.window, TTM_GETTOOLCOUNT, 0, 0), 0) << "a tip for a run without failures";
    EXPECT_EQ(tilemint.CloseAndWait(), 0);

    for (const fs::path& picture : pictures) {
        const fs::path icon = (out / picture).replace_extension(".ico");
        ASSERT_TRUE(fs::exists(icon)) << icon;
        EXPECT_EQ(fs::file_size(icon), 325638u) << icon;
    }
    // By whichever link the listing gave first, and only by that one.
    const bool first = fs::exists(out / links[0]);
    EXPECT_NE(first, fs::exists(out / links[1]));
    size_t linkedIcons = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out / links[first ? 0 : 1], ignored)) {
        linkedIcons += entry.path().extension() == ".ico" ? 1 : 0;
    }
    EXPECT_EQ(linkedIcons, linkedPictures);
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

// The version block as the shell's file properties read it; empty when none.
std::vector<char> VersionBlock() {
    std::vector<char> block(GetFileVersionInfoSizeA(TILEMINT_GUI_PATH, nullptr));
    if (block.empty() || !GetFileVersionInfoA(TILEMINT_GUI_PATH, 0, static_cast<DWORD>(block.size()), block.data())) {
        return {};
    }
    return block;
}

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

    EXPECT_EQ(VersionValue(VersionBlock(), "ProductName"), "Tilemint");
}

// The version is set once, in CMake; each place that shows it agrees.
TEST(TilemintExe, VersionBlockVersionBoxAndCommandLineShowCMakesVersion) {
    EXPECT_STREQ(TILEMINT_VERSION, "2.1.2012.1002");
    unsigned numbers[4] = {};
    ASSERT_EQ(sscanf(TILEMINT_VERSION, "%u.%u.%u.%u", &numbers[0], &numbers[1], &numbers[2], &numbers[3]), 4);

    std::vector<char> block = VersionBlock();
    ASSERT_FALSE(block.empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    EXPECT_EQ(fixed->dwFileVersionMS, (numbers[0] << 16) | numbers[1]);
    EXPECT_EQ(fixed->dwFileVersionLS, (numbers[2] << 16) | numbers[3]);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(VersionValue(block, "FileVersion"), TILEMINT_VERSION);
    EXPECT_EQ(VersionValue(block, "ProductVersion"), TILEMINT_VERSION);

    ModuleResources resources;
    const std::string manifest = resources.Bytes(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));  // RT_MANIFEST
    EXPECT_NE(manifest.find("<assemblyIdentity type=\"win32\" name=\"Tilemint\" version=\"" TILEMINT_VERSION "\""),
              std::string::npos)
        << manifest;

    // The version box's second line, with commas.
    char line[64];
    snprintf(line, sizeof line, "\nVer %u,%u,%u,%u\n", numbers[0], numbers[1], numbers[2], numbers[3]);
    EXPECT_NE(std::string(kVersionText).find(line), std::string::npos) << kVersionText;

    const std::filesystem::path root = cli_child::FreshTree();
    const cli_child::CliResult version = cli_child::RunCli(root, "--version");
    EXPECT_EQ(version.out, std::string("tilemint-cli ") + TILEMINT_VERSION + "\n");
    cli_child::RemoveTree(root);
}

}  // namespace
