#include "cli/selection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "cli/terminal.h"
#include "platform/paths.h"
#include "platform/stream_reads.h"
#include "platform/text.h"

namespace {

// A list is read in pieces of this size, whatever its entries' lengths.
constexpr size_t kListChunkBytes = 64 * 1024;

// A whole number of the text, from first up to the end or to stop; false for
// anything else (signs, spaces, nothing) or beyond kMaxShards.
bool ReadCount(const char* first, const char* stop, int* value) {
    if (first == stop) return false;
    long total = 0;
    for (const char* at = first; at != stop; ++at) {
        if (*at < '0' || *at > '9') return false;
        total = total * 10 + (*at - '0');
        if (total > kMaxShards) return false;
    }
    *value = static_cast<int>(total);
    return true;
}

void Refuse(FailureReason reason, ListEntry* entry) {
    entry->refused = true;
    entry->reason = reason;
}

// One byte of an entry that is not its separator.
void TakeByte(char c, ListEntry* entry) {
    if (entry->refused) return;
    if (c == '\0') {
        Refuse(FailureReason::kNulInEntry, entry);  // a line of find -print0's entries, most likely
    } else if (entry->path.size() == kMaxPath) {
        Refuse(FailureReason::kPathTooLong, entry);
    } else {
        entry->path += c;
    }
}

// A list is Unicode text, as other programs write names: UTF-8 (Notepad's
// may open with a byte order mark, which names no file), or UTF-16 with the
// little-endian mark first, as Windows PowerShell 5 redirects with '>'.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kUtf16Mark[] = "\xFF\xFE";

void AppendUtf8(char32_t codePoint, std::string* utf8) {
    if (codePoint < 0x80) {
        *utf8 += static_cast<char>(codePoint);
        return;
    }
    const int bytes = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    *utf8 += static_cast<char>(kLead[bytes] | (codePoint >> (6 * (bytes - 1))));
    for (int i = bytes - 2; i >= 0; --i) *utf8 += static_cast<char>(0x80 | ((codePoint >> (6 * i)) & 0x3F));
}

// The UTF-8 bytes that byte completes; a surrogate out of its pair is
// U+FFFD, which names no file.
std::string TakeUtf16Byte(uint8_t byte, Utf16Reader* reader) {
    std::string utf8;
    if (reader->firstByte < 0) {
        reader->firstByte = byte;
        return utf8;
    }
    const char32_t unit = static_cast<char32_t>(reader->firstByte | (byte << 8));
    reader->firstByte = -1;
    const bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
    const bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
    if (reader->high != 0 && !isLow) AppendUtf8(0xFFFD, &utf8);
    if (isHigh) {
        reader->high = unit;
    } else if (isLow) {
        AppendUtf8(reader->high != 0 ? 0x10000 + ((reader->high - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD, &utf8);
        reader->high = 0;
    } else {
        reader->high = 0;
        AppendUtf8(unit, &utf8);
    }
    return utf8;
}

void AddEntry(ListEntry entry, bool nullSeparated, std::vector<ListEntry>* entries) {
    std::string& path = entry.path;
    if (!entry.refused && !nullSeparated && !path.empty() && path.back() == '\r') path.pop_back();
    std::string native;
    if (!entry.refused && !FromUtf8(path, &native)) {
        Refuse(FailureReason::kNameOutsideCodePage, &entry);
    } else if (!entry.refused) {
        path = native;
    }
    if (entry.refused || !path.empty()) entries->push_back(std::move(entry));
}

}  // namespace

bool ParseShard(const char* text, Shard* shard) {
    const char* slash = text;
    while (*slash != '\0' && *slash != '/') ++slash;
    if (*slash != '/') return false;
    const char* end = slash + 1;
    while (*end != '\0') ++end;
    Shard parsed;
    if (!ReadCount(text, slash, &parsed.index) || !ReadCount(slash + 1, end, &parsed.count)) return false;
    if (parsed.index < 1 || parsed.index > parsed.count) return false;
    *shard = parsed;
    return true;
}

namespace {

// One byte of the list's text, in UTF-8.
void TakeTextByte(ListReading* reading, char c) {
    if (c != (reading->nullSeparated ? '\0' : '\n')) {
        TakeByte(c, &reading->entry);
        return;
    }
    AddEntry(std::move(reading->entry), reading->nullSeparated, &reading->entries);
    reading->entry = ListEntry{};
}

void TakeListByte(ListReading* reading, char c) {
    if (!reading->utf16) {
        TakeTextByte(reading, c);
        return;
    }
    for (const char u : TakeUtf16Byte(static_cast<uint8_t>(c), &reading->utf16Reader)) TakeTextByte(reading, u);
}

bool StartsWith(const std::string& text, const char* mark) { return text.compare(0, std::strlen(mark), mark) == 0; }
bool PrefixOf(const std::string& text, const char* mark) { return std::string(mark).compare(0, text.size(), text) == 0; }

// Once the first bytes tell (or the list ends first): the mark is passed
// over, and what follows it taken.
void StartList(ListReading* reading, bool atEnd) {
    const std::string& start = reading->start;
    if (reading->started || (!atEnd && (PrefixOf(start, kUtf8Mark) || PrefixOf(start, kUtf16Mark)) &&
                             !StartsWith(start, kUtf8Mark) && !StartsWith(start, kUtf16Mark))) {
        return;
    }
    reading->started = true;
    size_t first = 0;
    if (StartsWith(start, kUtf8Mark)) first = 3;
    if (StartsWith(start, kUtf16Mark)) {
        reading->utf16 = true;
        first = 2;
    }
    const std::string rest = start.substr(first);
    reading->start.clear();
    for (const char c : rest) TakeListByte(reading, c);
}

}  // namespace

void TakeListBytes(ListReading* reading, const char* bytes, size_t size) {
    size_t at = 0;
    for (; at < size && !reading->started; ++at) {
        reading->start += bytes[at];
        StartList(reading, false);
    }
    for (; at < size; ++at) TakeListByte(reading, bytes[at]);
}

void EndList(ListReading* reading) {
    StartList(reading, true);
    AddEntry(std::move(reading->entry), reading->nullSeparated, &reading->entries);
    reading->entry = ListEntry{};
}

bool ReadFileList(const std::string& source, bool nullSeparated, const std::atomic<uint8_t>& cancel,
                  std::vector<ListEntry>* entries) {
    const bool fromStdin = source == "-";
    if (fromStdin) UseBinaryStdin();
    FILE* file = fromStdin ? stdin : OpenStreamToRead(source.c_str());
    if (file == nullptr) return false;
    ListReading reading;
    reading.nullSeparated = nullSeparated;
    char buffer[kListChunkBytes];
    long got = 0;
    while ((got = ReadStreamBytes(file, buffer, sizeof buffer, cancel)) > 0)
        TakeListBytes(&reading, buffer, static_cast<size_t>(got));
    EndList(&reading);
    *entries = std::move(reading.entries);
    const bool ok = got == 0;
    if (!fromStdin) std::fclose(file);
    return ok;
}
