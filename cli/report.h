// The report of a tilemint-cli run (--report FILE): JSON Lines, one object
// a line for every file or folder the run handled, in the order they
// finished, each line written whole and flushed so that a run that is killed
// keeps every line it wrote. The texts are UTF-8 whatever the build's names
// are. Nothing here converts or decides what happened to a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "convert/failures.h"

enum class FileStatus { kConverted, kFailed, kSkipped, kDeleted };

// One object of the report. Paths as the run holds them: relative, on the
// platform's separator, in its encoding.
struct ReportEntry {
    std::string path;  // relative to IN (IN itself for one picture)
    std::string icon;  // relative to OUT; "" for none (a folder, or what was never converted)
    FileStatus status = FileStatus::kConverted;
    const ReasonEntry* reason = nullptr;  // for failed and skipped
    std::string detail;                   // "" for none
    int64_t ms = -1;                      // the conversion's time; below 0 for none
    int64_t bytes = -1;                   // the picture's size; below 0 when not known
    bool planned = false;                 // told by a dry run, not done
    std::string profile;                  // the description of an ICC profile left as stored; "" for none
};

// Failed, skipped or deleted, as the reason's kind says.
FileStatus StatusOf(const ReasonEntry& reason);

// The entry for a record found outside a file's conversion: no icon or
// time, and the size of a file that has one.
ReportEntry EntryOfRecord(const FailureRecord& record);

// One object and its '\n': "path", "icon", "status", "reason", "detail",
// "ms", "bytes", "profile", "planned" in that order, those without a value
// left out ("planned" but when true); a path that
// is not valid UTF-8 has U+FFFD for each bad byte and its raw bytes in hex in
// "path_hex" (and "icon_hex", and "detail_hex" for a detail that names a
// path, which has '/' between its parts as path has).
std::string FormatReportLine(const ReportEntry& entry);

// line written at once, with the stop in view (stream_writes.h); false
// when it could not be.
bool WriteReportLine(FILE* report, const std::string& line);

// "tilemint-cli: path: cannot write: " and the system's words for errno, on
// stderr.
void PrintReportFailure(const char* path);

// The run's report once one is asked for: its file, its path for the
// messages, and whether a line could not be written.
struct ReportFile {
    FILE* file = nullptr;  // null: no report
    std::string path;
    bool broken = false;  // a line was lost: said once, and the exit code says so
};

// "--report -": the report goes to standard output, as "--files-from -"
// reads standard input.
bool IsStdoutReport(const std::string& path);

// Whether line (without its '\n') is one that FormatReportLine writes: a
// JSON object whose first member is "path" and that has a "status", as the
// first line of any report of this program is.
bool IsReportLine(const std::string& line);

// Opens the report at path, its folder made with every missing parent, as
// users of log files expect: a new file, an empty one or a report of this
// program (its first line one, links followed) is locked and emptied; a
// terminal, a null device or a pipe is written to as it is, never emptied
// or locked; or standard output for "-" (byte for byte, named "standard
// output" in the messages). False, one line on stderr and not a byte
// written, for anything else ("the report would overwrite a file that is
// not a report"), when its name ends in .jpg or .ico (a picture or an icon
// of a run, whatever its case), when another run holds it ("report in use
// by another run"), or when it cannot be opened.
bool OpenReportFile(ReportFile* report, const std::string& path);

// line written into the report unless it has none or is broken. True when
// this line broke it: the caller says
// so (PrintReportFailure), once, and nothing more is written.
bool AppendBreaksReport(ReportFile* report, const std::string& line);

// Closes the report (flushes standard output); a close that fails (the last
// lines lost) breaks it and says so.
void CloseReportFile(ReportFile* report);
