#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

bool IsTerminal(FILE* stream) { return isatty(fileno(stream)) != 0; }

int TerminalColumns(FILE* stream) {
    winsize size = {};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void EraseDrawnLine(FILE* stream, int rows) {
    // Back to the line's first row, then blank everything from there down.
    if (rows > 1) std::fprintf(stream, "\r\033[%dA", rows - 1);
    std::fputs("\r\033[J", stream);
}

void UseBinaryStdin() {}
void UseBinaryStdout() {}
