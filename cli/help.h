// tilemint-cli --help: the options of the one table, grouped, wrapped to the
// terminal's width, and a few examples to start from. Nothing here parses.
#pragma once

#include <string>

// The help's lines never take more than columns cells (kNarrowestHelp at the
// least, kWidestHelp at the most: longer lines are hard to read), but for a
// word that is longer alone. Example commands that do not fit go on over
// lines that end in " \", so that each still runs when pasted into a shell.
// Pure, for tests.
constexpr int kNarrowestHelp = 40;
constexpr int kWidestHelp = 100;
std::string FormatHelp(int columns);

// The help on stdout, at the terminal's width there, or at 80 columns off a
// terminal.
void PrintHelp();
