// The one rule by which a path is joined from two parts, and taken apart
// again: one separator between them, none added when the first already ends
// in one, an empty part adding nothing. Text only, in both builds: it asks
// the file system nothing, and it never cuts a path to fit.
#pragma once

#include <cstddef>

// dest = a and b joined by the platform's separator. False, with dest
// emptied, when the result and its zero do not fit in destSize bytes: a cut
// path is another file's path. dest may be a or b. The path seam's buffers
// are kMaxPath bytes; a line that names a path too long for them in full
// passes a buffer that holds all its parts.
bool JoinPathText(char* dest, size_t destSize, const char* a, const char* b);

// Bytes that a and b joined take, the zero included: the size rule of every
// join and append of both systems, checked before the result is made.
size_t JoinedPathSize(const char* a, const char* b);

// name behind its leading separators: an appended name always lands below
// the path, never at the root (PathAppendA skips them too).
const char* NameToAppend(const char* name);

// path relative to root, the join reversed: the part behind root and its
// separator, "" for root itself; path as it is when it does not lie inside
// root.
const char* PathInsideRoot(const char* root, const char* path);
