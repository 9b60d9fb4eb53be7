// The failures of the window's last run as the user finds them after it: the
// first few records kept whole, the rest counted, and the tip text that lists
// them in Japanese. Plain data and text, in both builds; the tooltip that
// shows the text is the window's (failure_tip_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/failures.h"
#include "platform/paths.h"

constexpr size_t kListedFailures = 20;  // a tip taller than this would leave the screen

// One failure as the window shows it: the file's or folder's path relative
// to the input root (the whole root for the root itself, empty for the whole
// run) and the reason.
struct ListedFailure {
    FailureReason reason = FailureReason::kCannotDecode;
    char path[kMaxPath] = {};
};

struct FailureList {
    ListedFailure first[kListedFailures];
    int32_t count = 0;  // every failure of the run, also those not kept: the closing text's 失敗
};

// record as the window keeps it.
ListedFailure ListedFailureOf(const FailureRecord& record);

// A new run's list: empty.
void ClearFailures(FailureList* list);

// Counts record and keeps it while fewer than kListedFailures are kept, when
// its reason is a failure; a record of a file or folder skipped ("same folder
// as": no failure, and not counted in 失敗) is the command line's alone.
// False, the list unchanged, for such a record.
bool AddFailure(FailureList* list, const FailureRecord& record);

// "path: reason" in Japanese, the reason alone for the whole run.
std::string FormatListedFailure(const ListedFailure& failure);

// One line per kept failure, then "…他 %d 件" with the number not kept; lines
// end in "\r\n" as the tooltip breaks them. Empty for a run without failures.
std::string FormatFailureTip(const FailureList& list);
