// The walk of the input tree: every folder's subfolders first, depth-first,
// then the folder's own *.jpg files, each handed to a visitor. ConvertFolder
// is the walk whose visitor converts; the command line visits to count and
// queue files first. Nothing here decodes or writes.
#pragma once

#include <cstdint>

#include "batch/conversion_job.h"

// A picture as the walk's listing holds it while its visitor runs: a
// visitor asks about the files it takes, and only those
// (ReadListedFileFacts of platform/paths.h).
struct ListedPicture {
    FolderListing listing;  // open
    const FolderEntry* entry = nullptr;
};

// Called for each JPEG file with its folder relative to inputRoot (empty for
// the root itself, else "a" or "a/b" on the platform separator), its bare
// name and where the listing holds it.
using VisitFileFn = void (*)(void* context, const char* relativeFolder, const char* fileName,
                             const ListedPicture& listed);

// Walks relativeFolder and, while job->settings.recurse is non-zero, everything below
// it, each real folder once. job->cancel is seen before every directory
// entry. Passed over without a record: a folder that Windows itself keeps
// from being listed (IsKeptFromListingBySystem). Recorded as failed and
// passed over: a starting folder that does not exist and any other folder
// that exists but cannot be listed ("cannot open folder"),
// a folder reached again through a link to one of its own ancestors, so that
// a looping link cannot recurse forever ("link loop"), an entry whose path
// does not fit in kMaxPath bytes, an entry whose name the code page cannot
// hold, and a picture whose icon would have the name of an earlier one's in
// its folder (a.JPG after a.jpg; where job->settings.foldsCase, also photo.jpg after
// PHOTO.jpg, and A/x.jpg after a/x.jpg). Recorded as skipped: a folder walked
// already, reached again through a link elsewhere ("same folder as" its
// first relative folder). Passed over in silence: a file or folder that the
// job's exclude patterns take, and all below such a folder.
void WalkFolder(const char* relativeFolder, ConversionJob* job, VisitFileFn visit, void* context);

// The walk with ConvertImageToIcon as the visitor.
void ConvertFolder(const char* relativeFolder, ConversionJob* job);

// True when name ends in extension (given in lower case, with its dot),
// letter case ignored.
bool HasExtension(const char* name, const char* extension);

// True when name ends in ".jpg", letter case ignored (".jpeg" does not).
bool HasJpegExtension(const char* name);

// Whether a folder whose listing met problem is one of those that Windows
// keeps from every user: refused with access denied, and hidden and system
// (System Volume Information on every drive's root) or a link (the junction
// My Music in Documents; a symbolic link where the system has those).
// attributes are the folder's entry's in its parent's listing. Every other
// folder that cannot be listed is a failure.
bool IsKeptFromListingBySystem(uint32_t attributes, ListingProblem problem);

// Whether the walk hands an entry of a "*.jpg" listing to its visitor: a
// file, not a folder, whose own name ends in .jpg.
bool IsPictureEntry(const FolderEntry& entry);
