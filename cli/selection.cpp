#include "cli/selection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// What a list's bytes are read as, from its first bytes.
enum class ListText { kUtf8, kUtf16 };

// The bytes of a UTF-16 list as UTF-8, unit by unit.
struct Utf16Reader {
    int firstByte = -1;  // of a unit whose second byte is still to come
    char32_t high = 0;   // a high surrogate waiting for its low one
};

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

bool ReadFileList(const std::string& source, bool nullSeparated, const std::atomic<uint8_t>& cancel,
                  std::vector<ListEntry>* entries) {
    const bool fromStdin = source == "-";
    if (fromStdin) UseBinaryStdin();
    FILE* file = fromStdin ? stdin : std::fopen(source.c_str(), "rb");
    if (file == nullptr) return false;
    const char separator = nullSeparated ? '\0' : '\n';
    ListEntry entry;
    const auto takeListByte = [&](char c) {
        if (c != separator) {
            TakeByte(c, &entry);
            return;
        }
        AddEntry(std::move(entry), nullSeparated, entries);
        entry = ListEntry{};
    };
    char buffer[kListChunkBytes];
    long got = 0;
    bool atStart = true;  // where a byte order mark may stand
    ListText text = ListText::kUtf8;
    Utf16Reader utf16;
    while ((got = ReadStreamBytes(file, buffer, sizeof buffer, cancel)) > 0) {
        long first = 0;
        if (atStart && got >= 3 && std::memcmp(buffer, kUtf8Mark, 3) == 0) first = 3;
        if (atStart && got >= 2 && std::memcmp(buffer, kUtf16Mark, 2) == 0) {
            text = ListText::kUtf16;
            first = 2;
        }
        atStart = false;
        for (long i = first; i < got; ++i) {
            if (text == ListText::kUtf8) {
                takeListByte(buffer[i]);
                continue;
            }
            for (const char c : TakeUtf16Byte(static_cast<uint8_t>(buffer[i]), &utf16)) takeListByte(c);
        }
    }
    AddEntry(std::move(entry), nullSeparated, entries);
    const bool ok = got == 0;
    if (!fromStdin) std::fclose(file);
    return ok;
}
