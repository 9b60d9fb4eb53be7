// The one rule by which two pictures of a run would share one icon: the
// icons given out so far, by the icon's path relative to the output root as
// the output's file system compares it. a.jpg and a.JPG of one folder (where
// names are case-sensitive) would both become a.ico; where the output tree
// ignores letter case, so would photo.jpg and PHOTO.jpg, and A/x.jpg and
// a/x.jpg. The walk and the command line's list both ask it. Nothing here
// looks at a file.
#pragma once

#include <string>
#include <unordered_map>

#include "batch/conversion_job.h"

struct IconRegistry {
    // The first picture of each icon, relative to the input root, by the
    // icon's key.
    std::unordered_map<std::string, std::string> firstByIcon;
};

// Claims the icon of fileName in relativeFolder (relative to the input root,
// on the platform's separator) for that picture: null when the icon was
// free, else the picture that claimed it first, relative to the input root
// (the same picture again when it is claimed twice). Letter case is folded
// where job->settings.foldsCase.
const std::string* ClaimIcon(IconRegistry* registry, const ConversionJob* job, const char* relativeFolder,
                             const char* fileName);
