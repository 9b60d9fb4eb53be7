#include "batch/folder_walker.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/exclusion.h"
#include "batch/icon_registry.h"
#include "convert/converter.h"
#include "platform/path_join.h"
#include "platform/text.h"

namespace {

// The folders between the root and the one being walked, innermost first.
struct Ancestor {
    FolderIdentity identity;
    const Ancestor* parent = nullptr;
};

bool IsAncestor(const Ancestor* ancestors, const FolderIdentity& identity) {
    for (const Ancestor* at = ancestors; at; at = at->parent) {
        if (at->identity.volume == identity.volume && at->identity.index == identity.index) return true;
    }
    return false;
}

// The folders this walk has entered, by identity, with the relative folder
// they were entered as: two links to one folder, and a diamond of them,
// would otherwise walk it once for every route, 2^n times below n levels.
struct WalkedFolders {
    std::map<std::pair<uint64_t, uint64_t>, std::string> firstByIdentity;
    // The icons of the pictures visited: of every folder, as A/x.jpg and
    // a/x.jpg give one icon where the output ignores case.
    IconRegistry icons;
};

bool IsDotEntry(const char* name) {
    return strcmp(name, "..") == 0 || strcmp(name, ".") == 0;
}

// An entry's whole path for its record, which need not fit a path buffer:
// folder and name each do, so twice one holds them.
std::string EntryPath(const char* folder, const char* name) {
    // On the heap: the walk's levels call this, and they must stay small.
    std::vector<char> whole(strlen(folder) + strlen(name) + 2);
    JoinPathText(whole.data(), whole.size(), folder, name);
    return whole.data();
}

// The size of a file that a listing of folder gave as entry, for its record:
// the listing's own where it has one, else asked; -1 when it is gone.
int64_t ListedSizeBytes(const char* folder, const FolderEntry& entry) {
    if (entry.sizeBytes >= 0) return entry.sizeBytes;
    char path[kMaxPath];
    return JoinPath(path, folder, entry.name) ? FileSizeBytes(path) : -1;
}

void RecordPathTooLong(ConversionJob* job, const char* folder, const char* name) {
    RecordFailureOf(job, FailureReason::kPathTooLong, EntryPath(folder, name).c_str());
}

// A name that the code page cannot hold would make the path of another file,
// or of none: the entry is reported for its name, not for its contents.
bool IsNameInCodePage(ConversionJob* job, const char* folder, const FolderEntry& entry) {
    if (!entry.nameOutsideCodePage) return true;
    const std::string path = EntryPath(folder, entry.name);
    if (entry.attributes & kAttributeFolder) {
        RecordFailureOf(job, FailureReason::kNameOutsideCodePage, path.c_str());
    } else {
        RecordFileFailureOf(job, FailureReason::kNameOutsideCodePage, path.c_str(), ListedSizeBytes(folder, entry));
    }
    return false;
}

// The path buffers of one level of the walk, kept on the heap: a walk goes
// as deep as a path allows, some 2,000 levels of "a/" in 4096 bytes, and
// with buffers of that size on the stack that would take tens of megabytes.
struct LevelPaths {
    char folder[kMaxPath] = {};
    char search[kMaxPath] = {};  // a listing's pattern
    char subfolder[kMaxPath] = {};
};

// Hands each entry of listing, the first in entry, to handle; cancel is
// seen before every entry. handle returns nothing: every entry is looked at.
template <typename HandleEntry>
void HandleEntries(FolderListing listing, FolderEntry* entry, ConversionJob* job, HandleEntry handle) {
    for (bool more = listing.handle != nullptr; more; more = NextFolderEntry(listing, entry)) {
        if (job->cancel.load()) break;
        handle(*entry);
    }
}

// A folder of those that Windows keeps from listing. The listing is tried
// only for a folder whose attributes make it one of them, its pattern in
// search (kMaxPath bytes, the level's).
bool IsKeptFromListing(const char* folder, uint32_t attributes, char* search) {
    if (!IsKeptFromListingBySystem(attributes, ListingProblem::kAccessDenied)) return false;
    if (!JoinPath(search, folder, "*.*")) return false;
    FolderEntry first;
    FolderListing listing = OpenFolderListing(search, &first);
    CloseFolderListing(&listing);
    return IsKeptFromListingBySystem(attributes, listing.problem);
}

// Of two pictures that would give one icon, the first the walk finds is
// converted; each later one is reported, with the first relative to the
// input root, as the record's path is.
bool IsFirstWithItsIcon(WalkedFolders* walked, const char* folder, const char* relativeFolder,
                        const FolderEntry& entry, ConversionJob* job) {
    const std::string* first = ClaimIcon(&walked->icons, job, relativeFolder, entry.name);
    if (first == nullptr) return true;
    RecordFileFailureOf(job, FailureReason::kSameIcon, EntryPath(folder, entry.name).c_str(),
                        ListedSizeBytes(folder, entry), first->c_str());
    return false;
}

// True the first time the walk enters the folder of identity; a later time
// is reported, with the first relative folder, and passed over.
bool IsFirstVisitOfFolder(WalkedFolders* walked, const FolderIdentity& identity, const char* folder,
                          const char* relativeFolder, ConversionJob* job) {
    const auto [first, isNew] = walked->firstByIdentity.emplace(std::make_pair(identity.volume, identity.index),
                                                                relativeFolder);
    if (!isNew) RecordFailureOf(job, FailureReason::kSameFolder, folder, first->second.c_str());
    return isNew;
}

// An entry that an --exclude pattern takes; a folder of them is not walked.
bool IsExcludedByJob(const ConversionJob* job, const char* relativeFolder, const char* name, bool isFolder) {
    if (job->settings.exclude == nullptr || job->settings.exclude->empty()) return false;
    return IsExcludedEntry(*job->settings.exclude, EntryPath(relativeFolder, name).c_str(), isFolder);
}

// An entry that the system would not say the kind of (a link into a folder
// that may not be searched) may be a folder of pictures: reported as a
// folder that cannot be opened, not passed over in silence, unless its
// name makes it a picture, which the second pass reports.
void ReportUntoldKind(ConversionJob* job, const char* folder, const char* relativeFolder, const FolderEntry& entry) {
    if (!entry.kindUntold || HasJpegExtension(entry.name) || !job->settings.recurse) return;
    if (IsExcludedByJob(job, relativeFolder, entry.name, true)) return;
    RecordFailureOf(job, FailureReason::kCannotOpenFolder, EntryPath(folder, entry.name).c_str());
}

// attributes: the folder's own, as its parent's listing gave them (0 for
// the walk's starting folder).
void WalkLevel(const char* relativeFolder, uint32_t attributes, ConversionJob* job, VisitFileFn visit, void* context,
               const Ancestor* ancestors, WalkedFolders* walked) {
    const auto paths = std::make_unique<LevelPaths>();
    const char* folder = paths->folder;
    if (!JoinPath(paths->folder, job->settings.inputRoot, relativeFolder)) {
        RecordPathTooLong(job, job->settings.inputRoot, relativeFolder);
        return;
    }
    // "*.jpg" is the longer pattern. A folder too deep to be listed holds
    // nothing that could be named in a path buffer either: it is reported,
    // not passed over in silence.
    if (!JoinPath(paths->search, folder, "*.jpg")) {
        RecordFailureOf(job, FailureReason::kPathTooLong, folder);
        return;
    }
    // Asked before the links are: such a junction may lead back up the tree
    // (Application Data in AppData\Local), and what Windows keeps from
    // everyone is no failure of the run.
    if (IsKeptFromListing(folder, attributes, paths->search)) return;
    Ancestor self;
    self.parent = ancestors;
    // A link back to a folder on the way down would repeat the walk forever;
    // what lies behind it is not converted, and the run says so.
    const bool identified = ReadFolderIdentity(folder, &self.identity);
    if (identified && IsAncestor(ancestors, self.identity)) {
        RecordFailureOf(job, FailureReason::kLinkLoop, folder);
        return;
    }
    if (identified && !IsFirstVisitOfFolder(walked, self.identity, folder, relativeFolder, job)) return;

    // Pass 1, the subfolders, keeps its listing open below; pass 2, the
    // pictures, lists the folder again by "*.jpg" (the portable backend
    // hands over what pass 1 read: each folder is read once).
    FolderEntry entry;
    JoinPath(paths->search, folder, "*.*");  // the shorter pattern fits
    FolderListing listing = OpenFolderListing(paths->search, &entry);
    HandleEntries(listing, &entry, job, [&](const FolderEntry& found) {
        ReportUntoldKind(job, folder, relativeFolder, found);
        if (!(found.attributes & kAttributeFolder) || IsDotEntry(found.name) || !job->settings.recurse) return;
        if (IsExcludedByJob(job, relativeFolder, found.name, true) || !IsNameInCodePage(job, folder, found)) return;
        if (!JoinPath(paths->subfolder, relativeFolder, found.name)) {
            RecordPathTooLong(job, folder, found.name);
            return;
        }
        WalkLevel(paths->subfolder, found.attributes, job, visit, context, &self, walked);
    });
    // Its files cannot be listed either; nothing in it is passed over in silence.
    if (ListingProblemOf(listing) != ListingProblem::kNone) {
        CloseFolderListing(&listing);
        RecordFailureOf(job, FailureReason::kCannotOpenFolder, folder);
        return;
    }
    JoinPath(paths->search, folder, "*.jpg");  // fits: checked above
    listing = RelistFolder(&listing, paths->search, &entry);
    HandleEntries(listing, &entry, job, [&](const FolderEntry& found) {
        if (!IsPictureEntry(found) || IsExcludedByJob(job, relativeFolder, found.name, false)) return;
        if (!IsNameInCodePage(job, folder, found)) return;
        if (!IsFirstWithItsIcon(walked, folder, relativeFolder, found, job)) return;
        visit(context, relativeFolder, found.name, ListedPicture{listing, &found});
    });
    CloseFolderListing(&listing);
}

void ConvertVisitedFile(void* context, const char* relativeFolder, const char* fileName, const ListedPicture&) {
    ConvertImageToIcon(relativeFolder, fileName, static_cast<ConversionJob*>(context));
}

}  // namespace

bool HasExtension(const char* name, const char* extension) {
    const size_t nameLength = strlen(name);
    const size_t extensionLength = strlen(extension);
    if (nameLength < extensionLength) return false;
    const char* tail = name + nameLength - extensionLength;
    for (size_t i = 0; i < extensionLength; ++i) {
        if (tolower(static_cast<unsigned char>(tail[i])) != extension[i]) return false;
    }
    return true;
}

bool HasJpegExtension(const char* name) { return HasExtension(name, ".jpg"); }

bool IsKeptFromListingBySystem(uint32_t attributes, ListingProblem problem) {
    constexpr uint32_t kHiddenSystem = kAttributeHidden | kAttributeSystem;
    const bool keptKind =
        (attributes & kHiddenSystem) == kHiddenSystem || (attributes & kAttributeLink) != 0;
    return keptKind && problem == ListingProblem::kAccessDenied;
}

bool IsPictureEntry(const FolderEntry& entry) {
    // A listing may also match a short alias (x~1.jpg for x.jpeg); only the
    // name itself counts.
    return !(entry.attributes & kAttributeFolder) && HasJpegExtension(entry.name);
}

void WalkFolder(const char* relativeFolder, ConversionJob* job, VisitFileFn visit, void* context) {
    // A missing starting folder (a drive unplugged, a name mistyped) would
    // list as an empty one, and the run would read as a clean run of nothing.
    char folder[kMaxPath];
    if (JoinPath(folder, job->settings.inputRoot, relativeFolder) && !IsFolder(folder)) {
        RecordFailureOf(job, FailureReason::kCannotOpenFolder, folder);
        return;
    }
    WalkedFolders walked;
    WalkLevel(relativeFolder, 0, job, visit, context, nullptr, &walked);
}

void ConvertFolder(const char* relativeFolder, ConversionJob* job) {
    WalkFolder(relativeFolder, job, ConvertVisitedFile, job);
}
