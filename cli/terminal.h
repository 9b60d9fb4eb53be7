// The few facts about the console that the progress display and the file
// list need, one file per backend.
#pragma once

#include <cstdio>

// True when stream is a terminal (a console window on Windows).
bool IsTerminal(FILE* stream);

// Columns of the terminal behind stream (stdout or stderr) as it is now; 0
// when it cannot be told.
int TerminalColumns(FILE* stream);

// Blanks the line that was drawn on stream (stdout or stderr) and now fills
// the last rows of its terminal (more than one where a narrower terminal
// wrapped it), and leaves the cursor at its start. False when stream can no
// longer be written.
bool EraseDrawnLine(FILE* stream, int rows);

// Standard input read byte for byte from now on: no line-end translation and
// no end at Ctrl-Z on Windows, so that a NUL-separated list arrives whole.
void UseBinaryStdin();

// Standard output written byte for byte from now on: no '\r' put before
// each line end on Windows, so that a report written there is the file's bytes.
void UseBinaryStdout();
