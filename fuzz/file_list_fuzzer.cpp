// A --files-from list of arbitrary bytes, read in pieces of arbitrary
// sizes as a pipe hands them over: the first byte picks newline or NUL
// entries and the size of the pieces. The entries must be the same however
// the list is cut, none may hold its separator or pass a path's length, a
// kept one holds no NUL and is not empty, and a line's closing "\r\n" leaves
// the same entry as "\n" (in a UTF-8 list: a UTF-16 one's bytes are units).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/selection.h"
#include "platform/paths.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

std::vector<ListEntry> ReadInPieces(const char* bytes, size_t size, bool nullSeparated, size_t piece) {
    ListReading reading;
    reading.nullSeparated = nullSeparated;
    for (size_t at = 0; at < size; at += piece) TakeListBytes(&reading, bytes + at, size - at < piece ? size - at : piece);
    EndList(&reading);
    return reading.entries;
}

bool SameEntries(const std::vector<ListEntry>& a, const std::vector<ListEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path || a[i].refused != b[i].refused) return false;
        if (a[i].refused && a[i].reason != b[i].reason) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool nullSeparated = (data[0] & 1) != 0;
    const size_t piece = 1 + (data[0] >> 1);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const std::vector<ListEntry> whole = ReadInPieces(bytes, length, nullSeparated, length + 1);
    Check(SameEntries(whole, ReadInPieces(bytes, length, nullSeparated, piece)));
    const char separator = nullSeparated ? '\0' : '\n';
    size_t separators = 0;
    for (size_t i = 0; i < length; ++i) separators += bytes[i] == separator;
    Check(whole.size() <= separators + 1);
    for (const ListEntry& entry : whole) {
        Check(entry.path.size() <= kMaxPath);
        Check(entry.path.find(separator) == std::string::npos);
        if (entry.refused) continue;
        Check(!entry.path.empty());
        Check(entry.path.find('\0') == std::string::npos);
    }
    // A line's '\r' may be the byte past a path's length: only shorter
    // entries are the same for it.
    const bool shortEntries = std::all_of(whole.begin(), whole.end(),
                                          [](const ListEntry& entry) { return entry.path.size() < kMaxPath; });
    const bool utf16 = length >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    if (!nullSeparated && shortEntries && !utf16) {
        std::string crlf(bytes, length);
        for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 1)) {
            if (at > 0 && crlf[at - 1] == '\r') continue;  // ends in "\r\n" already
            crlf.insert(at++, "\r");
        }
        Check(SameEntries(whole, ReadInPieces(crlf.data(), crlf.size(), false, piece)));
    }
    return 0;
}
