// What --delete removes from OUT, as rsync's --delete would: the icons whose
// picture is gone from IN, and the folders that this leaves empty and that
// mirror no folder of IN. Only this program's own icons are taken, and
// nothing outside OUT: no link in OUT is followed or removed. Nothing here
// removes anything; the run does, or a dry run lists it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/selection.h"

struct Deletion {
    std::string relativePath;  // in OUT, on the platform's separator
    bool folder = false;
};

// Where to look and which icons are this run's to remove.
struct OrphanSearch {
    const char* inputRoot = "";
    const char* outputRoot = "";
    bool recurse = true;  // false: OUT's own icons only, as the run converts IN's own files only
    Shard shard;          // only icons whose path relative to OUT falls in this share
};

// The deletions, each folder after what it holds: an icon (a name ending in
// .ico, any letter case) when no file named like it with .jpg of any letter
// case stands at its relative place in IN and it is 325,638 bytes that begin
// as this program's icons begin (any other .ico stays); a folder below OUT
// when every entry it held is among the deletions and IN has no folder at
// its relative place. Stops early once cancel is set.
std::vector<Deletion> FindDeletions(const OrphanSearch& search, const std::atomic<uint8_t>& cancel);
