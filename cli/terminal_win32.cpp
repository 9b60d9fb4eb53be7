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

// The console is blanked through its own calls: a console without virtual
// terminal processing would print the escape sequences.
bool EraseDrawnLine(FILE* stream, int rows) {
    std::fflush(stream);
    const HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(console, &info)) return std::fputc('\r', stream) != EOF && std::fflush(stream) == 0;
    const SHORT top = static_cast<SHORT>(info.dwCursorPosition.Y - (rows > 1 ? rows - 1 : 0));
    const COORD start = {0, top < 0 ? SHORT{0} : top};
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwCursorPosition.Y - start.Y + 1);
    DWORD written = 0;
    FillConsoleOutputCharacterA(console, ' ', cells, start, &written);
    FillConsoleOutputAttribute(console, info.wAttributes, cells, start, &written);
    SetConsoleCursorPosition(console, start);
    return true;
}

void UseBinaryStdin() { _setmode(_fileno(stdin), _O_BINARY); }
void UseBinaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }
