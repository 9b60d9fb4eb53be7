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
