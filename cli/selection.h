// Which files of the input tree one tilemint-cli run takes: the share K/N
// the user names (the hash is the converter's, convert/shares.h), and the
// relative paths of a list that another program hands over. Nothing here
// walks or converts.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/failures.h"
#include "convert/shares.h"

// Reads "K/N" with 1 <= K <= N (N at most kMaxShards); false otherwise.
constexpr int kMaxShards = 1000000;
bool ParseShard(const char* text, Shard* shard);

// An entry of a list as read: a relative path, or why it is refused.
struct ListEntry {
    std::string path;  // at most kMaxPath bytes; of a refused entry, the part before its fault
    bool refused = false;
    FailureReason reason = FailureReason::kPathTooLong;  // of a refused entry
};

// The bytes of a UTF-16 list as UTF-8, unit by unit.
struct Utf16Reader {
    int firstByte = -1;  // of a unit whose second byte is still to come
    char32_t high = 0;   // a high surrogate waiting for its low one
};

// A list read piece by piece as its bytes come: the entries so far and the
// one under way.
struct ListReading {
    bool nullSeparated = false;  // entries end in NUL, not in a line end
    ListEntry entry;
    std::vector<ListEntry> entries;
    std::string start;     // its first bytes, until they tell whether a byte order mark stands there
    bool started = false;  // they have told
    bool utf16 = false;
    Utf16Reader utf16Reader;
};

// Takes the next size bytes of the list, wherever they cut its entries.
void TakeListBytes(ListReading* reading, const char* bytes, size_t size);
// Ends the list: an entry under way counts without its separator.
void EndList(ListReading* reading);

// Reads the entries of a list file ("-": standard input), one a line or,
// with nullSeparated, ending in NUL as find -print0 writes them, in UTF-8
// (a byte order mark first dropped) or in UTF-16 when the little-endian
// mark stands first, each entry in the build's encoding (FromUtf8: a name
// that the code page lacks is refused); empty
// entries and a line's closing '\r' are dropped. An entry is refused at its
// first fault, a NUL byte inside a line or a byte past kMaxPath, and the rest
// of it is passed over unkept, so that an endless line costs no memory.
// Stops early once cancel is set. False when the list cannot be read.
bool ReadFileList(const std::string& source, bool nullSeparated, const std::atomic<uint8_t>& cancel,
                  std::vector<ListEntry>* entries);
