// Which entries of the input tree a walk passes over (tilemint-cli's
// --exclude): a file or folder whose name matches one of the patterns, or,
// for a pattern that holds a '/', whose path relative to the input root
// does; a pattern that ends in '/' takes folders only, and one that starts
// with it is relative to the root as any with a '/' is. The patterns are
// platform/glob.h's, written with '/' in both builds, and a part "**" of a
// path's pattern is any number of folders, as gitignore, fd and rg read it:
// "**/x" is x at any depth, "a/**/x" x anywhere below a (a/x among them),
// "a/**" everything below a. Nothing here lists a folder.
#pragma once

#include <string>
#include <vector>

using ExcludePatterns = std::vector<std::string>;

// Why pattern can match no entry, or null when it can match one: an empty
// pattern ("/" too), or one with a part that no path relative to the root
// has (".", ".." or an empty one, as in "./2013" and "a//b").
const char* WhyPatternNeverMatches(const std::string& pattern);

// relativePath is the entry's path relative to the input root on the
// platform's separator, never empty; isFolder tells a folder.
bool IsExcludedEntry(const ExcludePatterns& patterns, const char* relativePath, bool isFolder);

// For a file named by its relative path alone (a list's entry): true when
// the file or a folder on its way is excluded, as a walk would have passed
// it over.
bool IsExcludedPath(const ExcludePatterns& patterns, const char* relativePath);
