/*
 * Builds the English text of one failure record, with no line end.
 */
#include "convert/failures.h"

#include "platform/text.h"

std::string FormatFailureLine(const FailureRecord& record) {
    const ReasonEntry& entry = ReasonOf(record.reason);
    std::string line;
    if (*record.shownPath != '\0') {
        line = QuotedForLine(record.shownPath);
        line += ": ";
    }
    line += entry.english;
    // The joiner is a space for kSameIcon, a colon and space for kCannotWrite.
    if (*record.detail != '\0') {
        line += entry.detailJoin;
        line += QuotedForLine(record.detail);
    }
    return line;
}
