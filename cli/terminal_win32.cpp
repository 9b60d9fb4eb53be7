#include "cli/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

bool IsTerminal(FILE* stream) { return _isatty(_fileno(stream)) != 0; }

int TerminalColumns(FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    const HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!GetConsoleScreenBufferInfo(console, &info)) return 0;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 0;
}

// A console is blanked through its own calls, whatever TERM says.
bool TerminalErasesLines() { return true; }

// The console is blanked through its own calls: a console without virtual
// terminal processing would print the escape sequences.
void EraseDrawnLine(FILE* stream) {
    std::fflush(stream);
    const HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        std::fputc('\r', stream);
        return;
    }
    const COORD start = {0, info.dwCursorPosition.Y};
    const auto cells = static_cast<DWORD>(info.dwSize.X);
    DWORD written = 0;
    FillConsoleOutputCharacterA(console, ' ', cells, start, &written);
    FillConsoleOutputAttribute(console, info.wAttributes, cells, start, &written);
    SetConsoleCursorPosition(console, start);
}

void UseBinaryStdin() { _setmode(_fileno(stdin), _O_BINARY); }
void UseBinaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }
