#include "cli/up_to_date.h"

#include <algorithm>

#include "convert/icon_encoder.h"
#include "platform/files.h"
#include "platform/paths.h"

bool TimesAgree(int64_t a, int64_t b, int64_t stepNanoseconds) {
    const int64_t apart = a > b ? a - b : b - a;
    return apart < std::max<int64_t>(stepNanoseconds, 1);
}

bool IconIsUpToDate(const IconPaths& paths, int64_t pictureTime) {
    // Only this program's icon, as it writes it, is one: never a link,
    // whatever it leads to.
    const int64_t iconTime = RegularFileModifiedNanoseconds(paths.outputPath, kIconFileBytes);
    if (iconTime == 0) return false;
    if (pictureTime == 0) pictureTime = FileModifiedNanoseconds(paths.inputPath);
    if (pictureTime == 0) return false;
    // The same time agrees at any step: the two file systems' steps (a
    // question each) are asked only of times apart.
    if (iconTime == pictureTime) return true;
    const int64_t step =
        std::max(ModifiedTimeStepNanoseconds(paths.outputPath), ModifiedTimeStepNanoseconds(paths.inputPath));
    return TimesAgree(iconTime, pictureTime, step);
}
