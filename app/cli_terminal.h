// The few facts about the console that the progress display needs, one file
// per backend.
#pragma once

#include <cstdio>

// True when stream is a terminal (a console window on Windows).
bool IsTerminal(FILE* stream);

// Columns of the terminal behind stdout; 80 when it cannot be told.
int TerminalColumns();
