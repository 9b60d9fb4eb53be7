#include "cli/terminal.h"

#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/stream_writes.h"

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

// Back to the row's start, then blank it to its end; with the stop in view,
// as every line of the run (a terminal held by Ctrl-S holds no stop).
void EraseDrawnLine(FILE* stream) { WriteStreamText(stream, "\r\033[K"); }

void UseBinaryStdin() {}
void UseBinaryStdout() {}
