// Tilemint.exe: fills the one job from the command line and defaults, starts
// COM, the common controls, the message font and the imaging services, runs
// the main window's message loop and shuts everything down again in reverse.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdlib>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "batch/conversion_job.h"
#include "platform/imaging.h"
#include "platform/paths.h"
#include "window/main_window_win32.h"
#include "window/texts.h"

namespace {

constexpr char kDefaultOutputFolder[] = "Tilemint";  // on the desktop
// The metrics record without iPaddedBorderWidth, which every system accepts;
// only its message font is used.
constexpr UINT kNonClientMetricsBytes = 340;
static_assert(kNonClientMetricsBytes == offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(LOGFONTA),
              "the message font ends the record");

void SetDefaultOutputRoot(ConversionJob* job) {
    job->settings.outputRoot[0] = '\0';
    char desktop[kMaxPath] = {};
    SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, FALSE);
    if (desktop[0] == '\0') return;  // the user must choose an output folder
    if (!JoinPath(job->settings.outputRoot, desktop, kDefaultOutputFolder)) job->settings.outputRoot[0] = '\0';
}

HFONT CreateMessageFont() {
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = kNonClientMetricsBytes;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, kNonClientMetricsBytes, &metrics, 0);
    return CreateFontIndirectA(&metrics.lfMessageFont);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
    ConversionJob job{};  // every field zero, the atomics included
    job.instance = instance;
    job.settings.recurse = 1;
    ReadCommandLine(__argc, __argv, &job);

    CoInitialize(nullptr);
    InitCommonControls();
    SetDefaultOutputRoot(&job);
    job.font = CreateMessageFont();
    StartImaging();

    const int exitCode = RunMainWindow(&job);

    UnregisterClassA(kWindowClassName, instance);
    if (job.font != nullptr) {
        DeleteObject(static_cast<HFONT>(job.font));
        job.font = nullptr;
    }
    StopImaging();
    CoUninitialize();
    return exitCode;
}
