// Shell wildcards over names and relative paths, as fnmatch(3) with
// FNM_PATHNAME matches them, in both builds: '*' any run of characters and
// '?' any one, neither crossing a '/'; "[a-z]", "[!x]" (or "[^x]") one of a
// set; '\' takes the next character as it is. Letter case counts. Text only:
// it asks the file system nothing.
#pragma once

// True when the whole of text matches pattern.
bool MatchesGlob(const char* pattern, const char* text);
