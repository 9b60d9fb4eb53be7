#include "cli/orphans.h"

#include <cstdio>
#include <cstring>

#include "batch/folder_walker.h"
#include "convert/icon_encoder.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

struct Search {
    const OrphanSearch* search = nullptr;
    const std::atomic<uint8_t>* cancel = nullptr;
    std::vector<Deletion>* deletions = nullptr;
};

bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

bool IsOwnIconFile(const char* path, int64_t sizeBytes) {
    if (sizeBytes != static_cast<int64_t>(kIconFileBytes)) return false;
    FileError error;
    FILE* file = OpenRegularFile(path, &error, nullptr);
    if (file == nullptr) return false;
    uint8_t head[kFirstImageOffset] = {};
    const size_t read = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return IsOwnIconLayout(head, read, sizeBytes);
}

// stem with .jpg in each of its eight letter cases, asked of the file system
// itself, which knows whether its names are case-sensitive. A path that does
// not fit cannot be told: its icon is kept.
bool PictureExists(const char* inputFolder, const std::string& stem) {
    constexpr int kCases = 8;
    for (int letters = 0; letters < kCases; ++letters) {
        std::string name = stem + ".";
        name += (letters & 1) ? 'J' : 'j';
        name += (letters & 2) ? 'P' : 'p';
        name += (letters & 4) ? 'G' : 'g';
        char path[kMaxPath];
        if (!JoinPath(path, inputFolder, name.c_str())) return true;
        if (PathExists(path) && !IsFolder(path)) return true;
    }
    return false;
}

bool IsOrphanIcon(const Search& walk, const char* relativeFolder, const char* inputFolder, const char* outputFolder,
                  const FolderEntry& entry) {
    if (!HasExtension(entry.name, ".ico")) return false;
    if (ShareOf(relativeFolder, entry.name, walk.search->shard.count) != walk.search->shard.index) return false;
    char path[kMaxPath];
    if (!JoinPath(path, outputFolder, entry.name) || !IsOwnIconFile(path, ListedSizeBytes(outputFolder, entry))) {
        return false;
    }
    const std::string stem(entry.name, std::strlen(entry.name) - std::strlen(".ico"));
    return !PictureExists(inputFolder, stem);
}

std::string RelativeEntry(const std::string& relativeFolder, const char* name) {
    return relativeFolder.empty() ? std::string(name) : relativeFolder + kPathSeparator + name;
}

// Looks through one folder of OUT; true when it is to go, emptied by the
// deletions.
bool SearchFolder(const Search& walk, const std::string& relativeFolder) {
    char outputFolder[kMaxPath];
    char inputFolder[kMaxPath];
    char pattern[kMaxPath];
    if (!JoinPath(outputFolder, walk.search->outputRoot, relativeFolder.c_str()) ||
        !JoinPath(inputFolder, walk.search->inputRoot, relativeFolder.c_str()) ||
        !JoinPath(pattern, outputFolder, "*.*")) {
        return false;
    }
    size_t kept = 0;
    size_t deleted = 0;
    FolderEntry entry;
    FolderListing listing = OpenFolderListing(pattern, &entry);
    for (bool more = listing.handle != nullptr; more && walk.cancel->load() == 0;
         more = NextFolderEntry(listing, &entry)) {
        if (IsDotEntry(entry.name)) continue;
        const std::string relative = RelativeEntry(relativeFolder, entry.name);
        bool goes = false;
        if ((entry.attributes & kAttributeLink) != 0 || entry.nameOutsideCodePage) {
            goes = false;  // never followed, never removed
        } else if ((entry.attributes & kAttributeFolder) != 0) {
            goes = walk.search->recurse && SearchFolder(walk, relative);
        } else if (IsOrphanIcon(walk, relativeFolder.c_str(), inputFolder, outputFolder, entry)) {
            walk.deletions->push_back(Deletion{relative, false});
            goes = true;
        }
        ++(goes ? deleted : kept);
    }
    CloseFolderListing(&listing);
    const bool emptied = !relativeFolder.empty() && listing.problem == ListingProblem::kNone &&
                         walk.cancel->load() == 0 && kept == 0 && deleted > 0 && !IsFolder(inputFolder);
    if (emptied) walk.deletions->push_back(Deletion{relativeFolder, true});
    return emptied;
}

}  // namespace

std::vector<Deletion> FindDeletions(const OrphanSearch& search, const std::atomic<uint8_t>& cancel) {
    std::vector<Deletion> deletions;
    const Search walk{&search, &cancel, &deletions};
    SearchFolder(walk, "");
    return deletions;
}
