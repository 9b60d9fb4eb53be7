// The one shape of tilemint-cli's lines on stderr: "tilemint-cli: " and the
// words, as GNU tools name themselves, flushed at once so that a line is
// never left behind a progress bar or a crash. Nothing here decides what to say.
#pragma once

#include <string>

// "tilemint-cli: text" and a newline on stderr, written at once with the
// stop in view (platform/stream_writes.h).
void PrintErrorLine(const std::string& text);
