/*
 * Derives an icon's key from a picture's path and lets the first picture to emplace that key keep
 * it.
 */
#include "batch/icon_registry.h"

#include "convert/converter.h"
#include "platform/text.h"

const std::string* ClaimIcon(IconRegistry* registry, const ConversionJob* job, const char* relativeFolder,
                             const char* fileName) {
    const std::string icon = IconPathOf(relativeFolder, fileName);
    const std::string key = job->settings.foldsCase ? CaseFoldKey(icon.c_str()) : icon;
    std::string relativePicture = relativeFolder;
    if (!relativePicture.empty()) relativePicture += kPathSeparator;
    relativePicture += fileName;
    const auto [first, isNew] = registry->firstByIcon.emplace(key, relativePicture);
    // unordered_map never moves its elements, so the returned pointer outlives later claims.
    return isNew ? nullptr : &first->second;
}
