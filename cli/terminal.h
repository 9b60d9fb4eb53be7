// The few facts about the console that the progress display and the file
// list need, one file per backend.
#pragma once

#include <cstdio>

// True when stream is a terminal (a console window on Windows).
bool IsTerminal(FILE* stream);

// Columns of the terminal behind stream (stdout or stderr) as it is now; 0
// when it cannot be told.
int TerminalColumns(FILE* stream);

// False for a terminal that takes no control sequences (TERM=dumb, as in an
// editor's shell buffer): its line is redrawn with a carriage return and
// spaces alone.
bool TerminalErasesLines();

// Blanks the row of stream's terminal (stdout or stderr) that the cursor is
// on and leaves the cursor at its start. No other row: where a terminal
// made narrower has wrapped a line over several rows, those above may as
// well be rows of other lines, on a terminal that does not wrap again.
void EraseDrawnLine(FILE* stream);

// Standard input read byte for byte from now on: no line-end translation and
// no end at Ctrl-Z on Windows, so that a NUL-separated list arrives whole.
void UseBinaryStdin();

// Standard output written byte for byte from now on: no '\r' put before
// each line end on Windows, so that a report written there is the file's bytes.
void UseBinaryStdout();
