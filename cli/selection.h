// Which files of the input tree one tilemint-cli run takes: a share K of N by
// a stable hash of each file's relative path, so that N machines or N
// scheduler tasks split one library without talking to each other, and the
// relative paths of a list that another program hands over. Nothing here
// walks or converts.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/failures.h"

// Share index of count, index counted from 1 as test runners count shards.
struct Shard {
    int index = 1;
    int count = 1;
};

// Reads "K/N" with 1 <= K <= N (N at most kMaxShards); false otherwise.
constexpr int kMaxShards = 1000000;
bool ParseShard(const char* text, Shard* shard);

// The share (1 to count) of a file, by the 64-bit FNV-1a hash of its path
// relative to the input root in UTF-8 with '/' between the parts, so that
// every build splits a tree alike. relativeFolder and fileName are the
// platform's: its separator, its encoding.
int ShareOf(const char* relativeFolder, const char* fileName, int count);

// The share of a record: of the picture or folder at relativePath, by the
// same hash, so that each record of a walk belongs to one share.
int ShareOfPath(const char* relativePath, int count);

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
