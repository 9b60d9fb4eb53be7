// The portable build's path limits, the system's own: a path as long as
// PATH_MAX allows (4096 bytes with its zero on Linux), a name as long as
// NAME_MAX (255 bytes). platform/paths.h takes them from here; CMake names
// this file for the portable build.
#pragma once

#include <climits>
#include <cstddef>

constexpr size_t kMaxPath = PATH_MAX;      // a whole path and its terminating zero
constexpr size_t kMaxName = NAME_MAX + 1;  // one component of a path and its zero
