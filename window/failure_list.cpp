/*
 * Collects a run's failures in a fixed array beside a running count, and turns them into the tip's
 * text. The count goes on past the array's end, so code that indexes by it must cap it first, as
 * the tip's builder does.
 */
#include "window/failure_list.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"
#include "window/texts.h"

void ClearFailures(FailureList* list) { *list = FailureList{}; }

ListedFailure ListedFailureOf(const FailureRecord& record) {
    ListedFailure listed;
    listed.reason = record.reason;
    // The root's own record has no relative path; its whole one names it.
    CopyText(listed.path, sizeof listed.path, *record.path != '\0' ? record.path : record.shownPath);
    return listed;
}

bool AddFailure(FailureList* list, const FailureRecord& record) {
    if (ReasonOf(record.reason).kind != FailureKind::kFailed) return false;
    // The 21st failure finds count at 20: it is counted but not stored.
    if (list->count < static_cast<int32_t>(kListedFailures)) list->first[list->count] = ListedFailureOf(record);
    ++list->count;
    return true;
}

std::string FormatListedFailure(const ListedFailure& failure) {
    std::string line = failure.path;
    if (!line.empty()) line += ": ";
    line += ReasonOf(failure.reason).japanese;
    return line;
}

std::string FormatFailureTip(const FailureList& list) {
    std::string tip;
    const int32_t kept = std::min(list.count, static_cast<int32_t>(kListedFailures));
    for (int32_t i = 0; i < kept; ++i) {
        // The break goes before each line except the first, so the text never ends in one.
        if (i > 0) tip += "\r\n";
        tip += FormatListedFailure(list.first[i]);
    }
    // With 23 failures, 20 lines are followed by one that gives 3.
    if (list.count > kept) {
        char more[kMaxPath];
        snprintf(more, sizeof more, kMoreFailuresFormat, list.count - kept);
        tip += "\r\n";
        tip += more;
    }
    return tip;
}
