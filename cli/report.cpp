#include "cli/report.h"

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "batch/folder_walker.h"
#include "cli/error_line.h"
#include "cli/terminal.h"
#include "platform/file_claims.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stream_writes.h"
#include "platform/text.h"

namespace {

using Json = nlohmann::ordered_json;

// A line of the report is smaller, so that it leaves in one write: its three
// paths (path, icon, a detail) fit in kMaxPath bytes each, escaping makes a
// byte six at the most and hex two more.
constexpr size_t kReportBufferBytes = std::max<size_t>(64 * 1024, 32 * kMaxPath);

const char* StatusText(FileStatus status) {
    switch (status) {
        case FileStatus::kConverted: return "converted";
        case FileStatus::kFailed: return "failed";
        case FileStatus::kSkipped: return "skipped";
        case FileStatus::kDeleted: return "deleted";
    }
    return "";
}

std::string HexOf(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// key with the path as UTF-8 with '/', and key_hex with the raw bytes where
// they are not all characters (dump then writes U+FFFD for each bad byte).
void AddPath(Json* object, const char* key, const std::string& path) {
    std::string text;
    if (!ToPortablePathText(path.c_str(), &text)) (*object)[std::string(key) + "_hex"] = HexOf(path);
    (*object)[key] = text;
}

}  // namespace

FileStatus StatusOf(const ReasonEntry& reason) {
    switch (reason.kind) {
        case FailureKind::kFailed: break;
        case FailureKind::kSkipped: return FileStatus::kSkipped;
        case FailureKind::kDeleted: return FileStatus::kDeleted;
    }
    return FileStatus::kFailed;
}

ReportEntry EntryOfRecord(const FailureRecord& record) {
    ReportEntry entry;
    entry.path = record.path;
    entry.reason = &ReasonOf(record.reason);
    entry.status = StatusOf(*entry.reason);
    entry.detail = record.detail;
    entry.bytes = record.sizeBytes;
    return entry;
}

std::string FormatReportLine(const ReportEntry& entry) {
    Json object = Json::object();
    AddPath(&object, "path", entry.path);
    if (!entry.icon.empty()) AddPath(&object, "icon", entry.icon);
    object["status"] = StatusText(entry.status);
    if (entry.reason != nullptr) object["reason"] = entry.reason->english;
    if (entry.reason != nullptr && DetailIsPath(*entry.reason) && !entry.detail.empty()) {
        AddPath(&object, "detail", entry.detail);
    } else {
        std::string detail;
        ToUtf8(entry.detail.c_str(), &detail);
        if (!detail.empty()) object["detail"] = detail;
    }
    if (entry.ms >= 0) object["ms"] = entry.ms;
    if (entry.bytes >= 0) object["bytes"] = entry.bytes;
    std::string profile;
    ToUtf8(entry.profile.c_str(), &profile);
    if (!profile.empty()) object["profile"] = profile;
    if (entry.planned) object["planned"] = true;
    // UTF-8 as it is, control bytes escaped; replace, not throw, on bad UTF-8.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool WriteReportLine(FILE* report, const std::string& line) { return WriteStreamText(report, line); }

void PrintReportFailure(const char* path) {
    const std::string why = FileErrorText(FileErrorOf(errno));
    FailureRecord record;
    record.reason = FailureReason::kCannotWrite;
    record.shownPath = path;
    record.detail = why.c_str();
    PrintErrorLine(FormatFailureLine(record));
}

bool IsStdoutReport(const std::string& path) { return path == "-"; }

bool IsReportLine(const std::string& line) {
    const Json object = Json::parse(line, nullptr, false);
    return object.is_object() && !object.empty() && object.begin().key() == "path" &&
           object.begin().value().is_string() && object.contains("status") && object["status"].is_string();
}

namespace {

// Why the regular file open in report must not become the report: "" when
// it is empty or its first line is a report's. Read through a stream of its
// own, which must reach the same file.
const char kNotAReport[] = "the report would overwrite a file that is not a report";

std::string WhyNotOurs(const ReportFile& report) {
    FILE* reader = std::fopen(report.path.c_str(), "rb");
    if (reader == nullptr || !IsSameFile(IdentityOfStream(reader), IdentityOfStream(report.file))) {
        if (reader != nullptr) std::fclose(reader);
        return "the report cannot be read to tell whether it is one";
    }
    // A report's first line is shorter than the buffer its lines leave in.
    std::string head(kReportBufferBytes, '\0');
    head.resize(std::fread(&head[0], 1, head.size(), reader));
    std::fclose(reader);
    if (head.empty()) return "";
    const size_t end = head.find('\n');
    if (end != std::string::npos) head.resize(end);
    return IsReportLine(head) ? "" : kNotAReport;
}

void Refuse(ReportFile* report, const std::string& why) {
    PrintErrorLine(QuotedForLine(report->path.c_str()) + ": " + why);
    // Nothing was written: closing changes nothing.
    std::fclose(report->file);
    report->file = nullptr;
}

}  // namespace

bool OpenReportFile(ReportFile* report, const std::string& path) {
    if (IsStdoutReport(path)) {
        UseBinaryStdout();
        report->path = "standard output";
        report->file = stdout;
        return true;
    }
    report->path = path;
    const char* name = path.c_str();
    if (HasExtension(name, ".jpg") || HasExtension(name, ".ico")) {
        PrintErrorLine(QuotedForLine(name) + ": a report named as a picture or an icon (.jpg, .ico)");
        return false;
    }
    MakeFolderPath(name);
    // Appending: nothing of the file changes until it is known to be ours.
    report->file = std::fopen(name, "ab");
    if (report->file == nullptr) {
        PrintReportFailure(name);
        return false;
    }
    // Each line leaves in one write when it is flushed.
    std::setvbuf(report->file, nullptr, _IOFBF, kReportBufferBytes);
    switch (KindOfStream(report->file)) {
        case StreamKind::kDeviceOrPipe: return true;  // takes the lines as they come
        case StreamKind::kOther: Refuse(report, kNotAReport); return false;
        case StreamKind::kRegularFile: break;
    }
    const std::string why = WhyNotOurs(*report);
    if (!why.empty()) {
        Refuse(report, why);
        return false;
    }
    if (!LockStreamAlone(report->file)) {
        Refuse(report, "report in use by another run");
        return false;
    }
    if (!EmptyStream(report->file)) {
        PrintReportFailure(name);
        std::fclose(report->file);
        report->file = nullptr;
        return false;
    }
    return true;
}

bool AppendBreaksReport(ReportFile* report, const std::string& line) {
    if (report->file == nullptr || report->broken) return false;
    if (WriteReportLine(report->file, line)) return false;
    report->broken = true;
    return true;
}

void CloseReportFile(ReportFile* report) {
    if (report->file == nullptr) return;
    // Written past the stream's buffer: only a file's close can fail.
    const bool closed = report->file == stdout || std::fclose(report->file) == 0;
    if (!closed && !report->broken) {
        report->broken = true;
        PrintReportFailure(report->path.c_str());
    }
    report->file = nullptr;
}
