#include "cli/error_line.h"

#include <cstdio>

void PrintErrorLine(const std::string& text) {
    std::fprintf(stderr, "tilemint-cli: %s\n", text.c_str());
    std::fflush(stderr);
}
