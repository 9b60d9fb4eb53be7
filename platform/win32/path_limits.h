// The Windows build's path limits: MAX_PATH, 259 bytes of path and the
// terminating zero, the limit of the ANSI functions the tool calls; a name
// is held in a buffer of the same size, as WIN32_FIND_DATAA holds it.
// platform/paths.h takes them from here; CMake names this file for the
// Windows build.
#pragma once

#include <cstddef>

constexpr size_t kMaxPath = 260;  // MAX_PATH
constexpr size_t kMaxName = 260;
