#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/stream_writes.h"

bool IsTerminal(FILE* stream) { return isatty(fileno(stream)) != 0; }

int TerminalColumns(FILE* stream) {
    winsize size = {};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

// Written with the stop in view: a terminal held by Ctrl-S holds no stop.
bool EraseDrawnLine(FILE* stream, int rows) {
    // Back to the line's first row, then blank everything from there down.
    const std::string up = rows > 1 ? "\r\033[" + std::to_string(rows - 1) + "A" : "";
    return WriteStreamText(stream, up + "\r\033[J");
}

void UseBinaryStdin() {}
void UseBinaryStdout() {}
