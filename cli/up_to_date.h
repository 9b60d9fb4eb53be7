// Whether --update may pass a picture over: the converter gives each icon
// its picture's modification time, so an icon is up to date while the two
// times agree. A picture whose content changed with an older time (restored
// from a backup, copied with cp -p) differs as much as one edited since, and
// an icon from before the times were copied differs from its picture too,
// and converts once more. Nothing here converts.
#pragma once

#include <cstdint>

#include "convert/converter.h"

// Two times in nanoseconds that agree to within step: closer than step, as
// rsync's --modify-window takes them, since a file system that keeps times
// in steps of 2 s may round a copied time up or down.
bool TimesAgree(int64_t a, int64_t b, int64_t stepNanoseconds);

// The icon at paths.outputPath is a regular file of an icon's size, not a
// link, whose time agrees with the picture's at the coarser of their two
// file systems' steps. A folder in the icon's place is not up to date
// (writing then fails and says so), nor a link (converting replaces the
// link itself, never what it leads to), nor an icon whose picture is gone
// or no regular file (converting says which). pictureTime: the picture's as
// the plan asked it, 0 to ask it now.
bool IconIsUpToDate(const IconPaths& paths, int64_t pictureTime);
