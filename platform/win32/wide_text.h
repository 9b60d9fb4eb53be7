// The Win32 backend's texts between the ANSI code page (UTF-8 where the
// process's is) and UTF-16, for the system calls that give names in UTF-16
// only. Nothing outside this folder reads UTF-16.
#pragma once

#include <string>

// wide in the ANSI code page, into text; false when the code page lacks one
// of its characters (or for a surrogate without its pair).
bool NarrowText(const std::wstring& wide, std::string* text);

// wide in the ANSI code page with one '?' for each character that the code
// page lacks: an emoji, two UTF-16 units, is one character and one '?'.
std::string NarrowTextMarked(const std::wstring& wide);
