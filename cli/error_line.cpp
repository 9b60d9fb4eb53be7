#include "cli/error_line.h"

#include <cstdio>

#include "platform/stream_writes.h"

// In one write, with the stop in view: a stderr nobody reads holds no stop.
void PrintErrorLine(const std::string& text) { WriteStreamText(stderr, "tilemint-cli: " + text + "\n"); }
