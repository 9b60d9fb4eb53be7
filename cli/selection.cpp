#include "cli/selection.h"

#include <cstdio>
#include <cstdlib>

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

void AddEntry(ListEntry entry, bool nullSeparated, std::vector<ListEntry>* entries) {
    std::string& path = entry.path;
    if (!entry.refused && !nullSeparated && !path.empty() && path.back() == '\r') path.pop_back();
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
    char buffer[kListChunkBytes];
    long got = 0;
    while ((got = ReadStreamBytes(file, buffer, sizeof buffer, cancel)) > 0) {
        for (long i = 0; i < got; ++i) {
            if (buffer[i] != separator) {
                TakeByte(buffer[i], &entry);
                continue;
            }
            AddEntry(std::move(entry), nullSeparated, entries);
            entry = ListEntry{};
        }
    }
    AddEntry(std::move(entry), nullSeparated, entries);
    const bool ok = got == 0;
    if (!fromStdin) std::fclose(file);
    return ok;
}
