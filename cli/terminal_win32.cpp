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

void UseBinaryStdin() { _setmode(_fileno(stdin), _O_BINARY); }
void UseBinaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }
