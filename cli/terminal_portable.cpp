#include "cli/terminal.h"

#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

bool IsTerminal(FILE* stream) { return isatty(fileno(stream)) != 0; }

int TerminalColumns(FILE* stream) {
    winsize size = {};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool TerminalErasesLines() {
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

// Back to the row's start, then blank it to its end.
void EraseDrawnLine(FILE* stream) { std::fputs("\r\033[K", stream); }

void UseBinaryStdin() {}
void UseBinaryStdout() {}
