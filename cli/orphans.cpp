#include "cli/orphans.h"

#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "batch/folder_walker.h"
#include "convert/icon_encoder.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// What IN holds at one relative place, from a listing that went to its end:
// the keys of its pictures' icons and of its folders, as OUT compares names.
// missing: IN has no folder there, so none of its pictures is left.
struct InputFolder {
    bool missing = false;
    std::unordered_set<std::string> pictures;
    std::unordered_set<std::string> folders;
};

struct Search {
    const OrphanSearch* search = nullptr;
    const std::atomic<uint8_t>* cancel = nullptr;
    FolderIdentity input;  // IN's root, never entered
    bool inputKnown = false;
};

std::string KeyOf(const Search& walk, const std::string& name) {
    return walk.search->foldsCase ? CaseFoldKey(name.c_str()) : name;
}

std::string StemOf(const char* name, const char* extension) {
    return std::string(name, std::strlen(name) - std::strlen(extension));
}

std::string RelativeEntry(const std::string& relativeFolder, const char* name) {
    return relativeFolder.empty() ? std::string(name) : relativeFolder + kPathSeparator + name;
}

struct ListingBuffers {
    char pattern[kMaxPath] = {};
    FolderEntry entry;
};

// Lists IN's folder at relativeFolder to its end. False when that cannot be
// told: the path does not fit, the listing failed or ended early, a name the
// code page cannot hold might be any picture's, or an entry that the system
// would not say the kind of might be a folder of them.
bool ReadInputFolder(const Search& walk, const std::string& relativeFolder, InputFolder* in) {
    // On the heap: the search goes as deep as a path allows, and each level
    // calls this.
    const auto buffers = std::make_unique<ListingBuffers>();
    char* pattern = buffers->pattern;
    FolderEntry& entry = buffers->entry;
    if (!JoinPath(pattern, walk.search->inputRoot, relativeFolder.c_str()) || !AppendPath(pattern, "*.*")) return false;
    FolderListing listing = OpenFolderListing(pattern, &entry);
    bool whole = true;
    for (bool more = listing.handle != nullptr; more; more = NextFolderEntry(listing, &entry)) {
        // Either might be any picture's, or a folder of them.
        if (entry.nameOutsideCodePage || entry.kindUntold) whole = false;
        if ((entry.attributes & kAttributeFolder) != 0) {
            in->folders.insert(KeyOf(walk, entry.name));
        } else if (IsPictureEntry(entry)) {
            in->pictures.insert(KeyOf(walk, StemOf(entry.name, ".jpg")));
        }
    }
    const ListingProblem problem = ListingProblemOf(listing);
    CloseFolderListing(&listing);
    return whole && problem == ListingProblem::kNone;
}

// The icon stem.ico is the picture's, by any letter case of ".jpg", that
// --exclude passes over: the walk never sees it, so it is not gone.
bool PictureIsExcluded(const Search& walk, const std::string& relativeFolder, const std::string& stem) {
    const ExcludePatterns* exclude = walk.search->exclude;
    if (exclude == nullptr || exclude->empty()) return false;
    constexpr int kCases = 8;
    for (int letters = 0; letters < kCases; ++letters) {
        std::string name = stem + ".";
        name += (letters & 1) ? 'J' : 'j';
        name += (letters & 2) ? 'P' : 'p';
        name += (letters & 4) ? 'G' : 'g';
        if (IsExcludedEntry(*exclude, RelativeEntry(relativeFolder, name.c_str()).c_str(), false)) return true;
    }
    return false;
}

bool EndsInIco(const char* name) {
    const size_t length = std::strlen(name);
    return length > std::strlen(".ico") && std::strcmp(name + length - std::strlen(".ico"), ".ico") == 0;
}

bool IsOrphanName(const Search& walk, const std::string& relativeFolder, const InputFolder& in, const char* name) {
    if (!EndsInIco(name)) return false;
    if (ShareOf(relativeFolder.c_str(), name, walk.search->shard.count) != walk.search->shard.index) return false;
    const std::string stem = StemOf(name, ".ico");
    if (!in.missing && in.pictures.count(KeyOf(walk, stem)) != 0) return false;
    return !PictureIsExcluded(walk, relativeFolder, stem);
}

void Tell(const Search& walk, const Deletion& deletion, const FileError* failure) {
    walk.search->note(walk.search->context, deletion, failure);
}

// A folder of OUT that could not be opened or listed to its end. One gone
// since it was listed, or made a link, is no failure: links are never
// followed.
void TellUnopened(const Search& walk, const std::string& relative, const FileError& error) {
    if (error.problem == FileProblem::kNoSuchFile || error.problem == FileProblem::kFolderIsLink) return;
    Deletion unopened{relative, true};
    unopened.unopened = true;
    Tell(walk, unopened, &error);
}

// A dry run tells the deletion as planned and lets go of what was opened
// for it (release); a run removes it (remove, which lets go of it too) and
// tells how that went. True when it went (would go).
template <typename Remove, typename Release>
bool CarryOut(const Search& walk, const Deletion& deletion, Remove remove, Release release) {
    if (walk.search->dryRun) {
        release();
        Tell(walk, deletion, nullptr);
        return true;
    }
    FileError error;
    const bool deleted = remove(&error);
    Tell(walk, deletion, deleted ? nullptr : &error);
    return deleted;
}

// Removes the icon name of folder when it is this program's; true when it
// went (in a dry run, would go).
bool DeleteIconIfOwn(const Search& walk, const HeldFolder& folder, const std::string& relative, const char* name) {
    FileToDelete file;
    FileError error;
    if (!OpenFileToDelete(folder, name, kFirstImageOffset, &file, &error)) return false;
    if (!IsOwnIconLayout(file.head.data(), file.head.size(), file.sizeBytes)) {
        CloseFileToDelete(&file);
        return false;
    }
    return CarryOut(
        walk, Deletion{relative, false}, [&](FileError* why) { return DeleteOpenedFile(folder, name, &file, why); },
        [&] { CloseFileToDelete(&file); });
}

bool SearchFolder(const Search& walk, const HeldFolder& folder, const std::string& relativeFolder,
                  const InputFolder& in);

// What IN holds below in at name: missing where in has no such folder.
bool ReadInputBelow(const Search& walk, const InputFolder& in, const std::string& relative, const char* name,
                    InputFolder* below) {
    below->missing = in.missing || in.folders.count(KeyOf(walk, name)) == 0;
    return below->missing || ReadInputFolder(walk, relative, below);
}

// Looks through the folder name of folder; true when it went (in a dry
// run, would go), emptied by the deletions and mirroring no folder of IN.
bool DeleteFolderIfEmptied(const Search& walk, const HeldFolder& folder, const std::string& relative,
                           const char* name, const InputFolder& in) {
    if (!walk.search->recurse) return false;
    const ExcludePatterns* exclude = walk.search->exclude;
    if (exclude != nullptr && IsExcludedEntry(*exclude, relative.c_str(), true)) return false;
    InputFolder below;
    if (!ReadInputBelow(walk, in, relative, name, &below)) return false;
    HeldFolder child;
    FileError error;
    if (!HoldFolderIn(folder, name, &child, &error)) {
        TellUnopened(walk, relative, error);
        return false;
    }
    FolderIdentity identity;
    const bool isInput = walk.inputKnown && ReadHeldFolderIdentity(child, &identity) &&
                         identity.volume == walk.input.volume && identity.index == walk.input.index;
    if (isInput || !SearchFolder(walk, child, relative, below) || !below.missing) {
        ReleaseHeldFolder(&child);
        return false;
    }
    return CarryOut(
        walk, Deletion{relative, true}, [&](FileError* why) { return DeleteHeldFolder(folder, name, &child, why); },
        [&] { ReleaseHeldFolder(&child); });
}

void KeepEntry(void* context, const FolderEntry& entry) {
    static_cast<std::vector<FolderEntry>*>(context)->push_back(entry);
}

// Looks through one held folder of OUT, in mirroring it; true when
// everything it held went and something did.
bool SearchFolder(const Search& walk, const HeldFolder& folder, const std::string& relativeFolder,
                  const InputFolder& in) {
    // Read whole before anything in it is removed.
    std::vector<FolderEntry> entries;
    FileError error;
    const bool whole = ListHeldFolder(folder, KeepEntry, &entries, &error);
    if (!whole) TellUnopened(walk, relativeFolder, error);
    size_t kept = 0;
    size_t deleted = 0;
    for (const FolderEntry& entry : entries) {
        if (walk.cancel->load() != 0) return false;
        const std::string relative = RelativeEntry(relativeFolder, entry.name);
        bool goes = false;
        if ((entry.attributes & kAttributeLink) != 0 || entry.nameOutsideCodePage) {
            goes = false;  // never followed, never removed
        } else if ((entry.attributes & kAttributeFolder) != 0) {
            goes = DeleteFolderIfEmptied(walk, folder, relative, entry.name, in);
        } else if (IsOrphanName(walk, relativeFolder, in, entry.name)) {
            goes = DeleteIconIfOwn(walk, folder, relative, entry.name);
        }
        ++(goes ? deleted : kept);
    }
    return whole && walk.cancel->load() == 0 && kept == 0 && deleted > 0;
}

}  // namespace

void DeleteOrphans(const OrphanSearch& search, const std::atomic<uint8_t>& cancel) {
    Search walk;
    walk.search = &search;
    walk.cancel = &cancel;
    walk.inputKnown = ReadFolderIdentity(search.inputRoot, &walk.input);
    InputFolder in;
    HeldFolder root;
    FileError error;
    if (!ReadInputFolder(walk, "", &in)) return;
    if (HoldOutputRoot(search.outputRoot, &root, &error)) {
        SearchFolder(walk, root, "", in);
    } else {
        TellUnopened(walk, "", error);
    }
    ReleaseHeldFolder(&root);
}
