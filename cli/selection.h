// Which files of the input tree one tilemint-cli run takes: a share K of N by
// a stable hash of each file's relative path, so that N machines or N
// scheduler tasks split one library without talking to each other, and the
// relative paths of a list that another program hands over. Nothing here
// walks or converts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Reads the relative paths of a list file ("-": standard input), one a line
// or, with nullSeparated, ending in NUL as find -print0 writes them; empty
// entries and a line's closing '\r' are dropped. False when it cannot be read.
bool ReadFileList(const std::string& source, bool nullSeparated, std::vector<std::string>* entries);
