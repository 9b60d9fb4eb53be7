// A run's share of the input tree: share K of N by a stable hash of each
// picture's or folder's path relative to the input root, so that N machines
// or N scheduler tasks split one library without talking to each other, and
// each file and each record belongs to one share. Nothing here walks or
// converts.
#pragma once

// Share index of count, index counted from 1 as test runners count shards.
struct Shard {
    int index = 1;
    int count = 1;
};

// The share (1 to count) of a file, by the 64-bit FNV-1a hash of its path
// relative to the input root in UTF-8 with '/' between the parts, so that
// every build splits a tree alike. relativeFolder and fileName are the
// platform's: its separator, its encoding.
int ShareOf(const char* relativeFolder, const char* fileName, int count);

// The share of a record: of the picture or folder at relativePath, by the
// same hash, so that each record of a walk belongs to one share.
int ShareOfPath(const char* relativePath, int count);
