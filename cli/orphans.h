// What --delete removes from OUT, as rsync's --delete would: the icons whose
// picture is gone from IN, and the folders that this leaves empty and that
// mirror no folder of IN. Only this program's own icons are taken, and
// nothing outside OUT: every folder below OUT is held from OUT down, never
// through a link, and each file is removed relative to its held folder once
// it is checked again to be the icon judged. Nothing is taken on a guess:
// below a folder of IN that could not be listed whole, that --exclude
// passes over, that lies beyond --no-recurse or past the path limit, and
// inside IN's own tree where IN lies inside OUT, nothing goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "batch/exclusion.h"
#include "cli/selection.h"
#include "platform/files.h"

struct Deletion {
    std::string relativePath;  // in OUT, on the platform's separator
    bool folder = false;
    // A folder of OUT that could not be opened or listed to its end, and so
    // is kept: told with why, as rsync tells a folder it cannot read.
    bool unopened = false;
};

// Told of each deletion once it is done (failure null) or has failed (why),
// or, in a dry run, as planned.
using NoteDeletionFn = void (*)(void* context, const Deletion& deletion, const FileError* failure);

// Where to look, which icons are this run's to remove, and who is told.
struct OrphanSearch {
    const char* inputRoot = "";
    const char* outputRoot = "";
    bool recurse = true;  // false: OUT's own icons only, as the run converts IN's own files only
    Shard shard;          // only icons whose path relative to OUT falls in this share
    const ExcludePatterns* exclude = nullptr;  // what the walk passes over: kept, and all below it
    bool foldsCase = true;  // OUT takes names that differ in letter case for one (FolderFoldsCase)
    bool dryRun = false;    // nothing removed: each deletion told as planned
    NoteDeletionFn note = nullptr;
    void* context = nullptr;
};

// Removes, each folder after what it holds: an icon (a name ending in
// exactly .ico) when IN's folder at its relative place was listed whole and
// holds no .jpg file of its name in any letter case of the extension (of
// the name too, where OUT folds case), and it is a regular file of 325,638
// bytes that begins as this program's icons begin (any other .ico stays);
// a folder below OUT when every entry it held went and IN has no folder at
// its relative place. A deletion that fails keeps its folder, and so does a
// folder of OUT that cannot be opened or listed to its end (told as
// unopened; one gone meanwhile or made a link is not told). Stops early
// once cancel is set.
void DeleteOrphans(const OrphanSearch& search, const std::atomic<uint8_t>& cancel);
