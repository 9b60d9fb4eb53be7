#include "cli/selection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/terminal.h"
#include "platform/paths.h"
#include "platform/stream_reads.h"
#include "platform/text.h"

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// A list is read in pieces of this size, whatever its entries' lengths.
constexpr size_t kListChunkBytes = 64 * 1024;

uint64_t HashBytes(uint64_t hash, const std::string& bytes) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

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

// A list is UTF-8 text, as other programs write names (Notepad's may open
// with a byte order mark, which names no file).
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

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

int ShareOf(const char* relativeFolder, const char* fileName, int count) {
    std::string native = relativeFolder;
    if (!native.empty()) native += kPathSeparator;
    native += fileName;
    return ShareOfPath(native.c_str(), count);
}

int ShareOfPath(const char* relativePath, int count) {
    // A name that is no text of the encoding is hashed by its bytes.
    std::string path;
    ToPortablePathText(relativePath, &path);
    const uint64_t hash = HashBytes(kFnvOffset, path);
    return static_cast<int>(hash % static_cast<uint64_t>(count > 0 ? count : 1)) + 1;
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
    bool atStart = true;  // where a byte order mark may stand
    while ((got = ReadStreamBytes(file, buffer, sizeof buffer, cancel)) > 0) {
        const long first = atStart && got >= 3 && std::memcmp(buffer, kUtf8Mark, 3) == 0 ? 3 : 0;
        atStart = false;
        for (long i = first; i < got; ++i) {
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
