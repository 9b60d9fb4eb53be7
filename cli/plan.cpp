#include "cli/plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "batch/exclusion.h"
#include "batch/folder_walker.h"
#include "batch/icon_registry.h"
#include "cli/error_line.h"
#include "cli/report.h"
#include "platform/file_claims.h"
#include "platform/files.h"
#include "platform/path_join.h"
#include "platform/text.h"

namespace {

// What the plan gathers from the walk or the list: the share's own files,
// each asked about once.
struct Gathering {
    ConversionJob* job = nullptr;  // its shard says which files are the run's
    CliPlan* plan = nullptr;
};

bool IsOwnFile(const Shard& shard, const PlannedFile& file) {
    return ShareOf(file.relativeFolder.c_str(), file.fileName.c_str(), shard.count) == shard.index;
}

void TakeFacts(const FileFacts& facts, PlannedFile* file) {
    file->sizeBytes = static_cast<uint64_t>(std::max<int64_t>(facts.sizeBytes, 0));
    file->modifiedNanoseconds = facts.modifiedNanoseconds;
}

// A file of the walk, asked about once, for its size and time: another
// share's is never asked about.
void CollectFile(void* context, const char* relativeFolder, const char* fileName, const ListedPicture& listed) {
    auto* gathering = static_cast<Gathering*>(context);
    PlannedFile file{relativeFolder, fileName};
    if (!IsOwnFile(gathering->job->settings.shard, file)) return;
    TakeFacts(ReadListedFileFacts(listed.listing, *listed.entry), &file);
    gathering->plan->files.push_back(std::move(file));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// An entry normalised by its text alone, as realpath -m would without
// links: "." and empty parts dropped, each ".." taking back the part before
// it ("nature/../Storm.jpg" is Storm.jpg), on '/'. False for an entry that is
// absolute, names a drive or climbs out of IN: its icon would be outside
// OUT. Both separators count, in every build: refusing a Linux name with a
// backslash in it costs less than an icon written elsewhere.
bool NormaliseInsideInput(std::string* entry) {
    const std::string& text = *entry;
    if (text.empty() || IsSeparator(text[0]) || (text.size() > 1 && text[1] == ':')) return false;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return false;
    std::string normal = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) normal += "/" + parts[i];
    *entry = std::move(normal);
    return true;
}

// One entry of a list: "./a/b.jpg", as find writes it, is a/b.jpg. One that
// --exclude takes, or that lies in a folder it takes, is passed over as the
// walk would pass it over. Nothing is asked of the file system yet.
void PlanListedFile(const CliOptions& options, ConversionJob* job, std::string entry, CliPlan* plan) {
    const std::string given = entry;
    if (!NormaliseInsideInput(&entry)) {
        RecordFileFailureOf(job, FailureReason::kOutsideInput, given.c_str(), -1);
        return;
    }
    char folder[kMaxPath];
    if (entry.size() >= sizeof folder) {
        RecordFileFailureOf(job, FailureReason::kPathTooLong, entry.c_str(), -1);
        return;
    }
    CopyText(folder, sizeof folder, entry.c_str());
    ToNativeSeparators(folder);
    if (IsExcludedPath(options.exclude, folder)) return;
    PlannedFile file;
    file.fileName = FileNameOf(folder);
    RemoveFileSpec(folder);
    file.relativeFolder = folder;
    plan->files.push_back(std::move(file));
}

// The list's pictures, relative to IN, that give the icon of another entry,
// by the icon registry's rule.
std::unordered_set<std::string> PicturesSharingAnIcon(const ConversionJob* job, const std::vector<PlannedFile>& files) {
    IconRegistry icons;
    std::unordered_set<std::string> sharing;
    for (const PlannedFile& file : files) {
        const std::string* first = ClaimIcon(&icons, job, file.relativeFolder.c_str(), file.fileName.c_str());
        if (first == nullptr) continue;
        sharing.insert(*first);
        sharing.insert(PathInsideInput(file));
    }
    return sharing;
}

// Of the list's files the share's own are asked about; another share's only
// where it gives the icon of another entry too, since whether it exists
// decides which of them converts. A file that is gone is recorded and left
// out. A stop ends the questions: the files left are counted as not
// converted, unasked.
void AskAboutListedFiles(Gathering* gathering) {
    ConversionJob* job = gathering->job;
    std::vector<PlannedFile>& files = gathering->plan->files;
    const std::unordered_set<std::string> sharing = PicturesSharingAnIcon(job, files);
    std::vector<PlannedFile> kept;
    for (PlannedFile& file : files) {
        IconPaths paths;
        // A path that does not fit is the converter's to report.
        if (!BuildIconPaths(job, file.relativeFolder.c_str(), file.fileName.c_str(), &paths) ||
            job->cancel.load() != 0) {
            kept.push_back(std::move(file));
            continue;
        }
        if (!IsOwnFile(job->settings.shard, file) && sharing.count(PathInsideInput(file)) == 0) continue;
        const FileFacts facts = ReadFileFacts(paths.inputPath);
        if (facts.sizeBytes < 0) {
            RecordFileFailureOf(job, FailureReason::kNoSuchFile, paths.inputPath, -1);
            continue;
        }
        TakeFacts(facts, &file);
        kept.push_back(std::move(file));
    }
    files = std::move(kept);
}

// Two entries of a list that would share one icon (a.jpg and a.JPG; a/P.jpg
// and A/p.jpg where OUT ignores case): the first is converted and each later
// one reported, as the walk does for the files of a folder, with the first
// named relative to IN; one file listed
// twice is converted once, its later entries skipped.
void DropSharedIcons(ConversionJob* job, CliPlan* plan) {
    IconRegistry icons;
    std::vector<PlannedFile> kept;
    kept.reserve(plan->files.size());
    for (PlannedFile& file : plan->files) {
        IconPaths paths;
        // A path that does not fit is the converter's to report.
        if (BuildIconPaths(job, file.relativeFolder.c_str(), file.fileName.c_str(), &paths)) {
            const std::string* first = ClaimIcon(&icons, job, file.relativeFolder.c_str(), file.fileName.c_str());
            const auto sizeBytes = static_cast<int64_t>(file.sizeBytes);
            if (first != nullptr && *first == PathInsideInput(file)) {
                RecordFileFailureOf(job, FailureReason::kListedTwice, paths.inputPath, sizeBytes);
                continue;
            }
            if (first != nullptr) {
                RecordFileFailureOf(job, FailureReason::kSameIcon, paths.inputPath, sizeBytes, first->c_str());
                continue;
            }
        }
        kept.push_back(std::move(file));
    }
    plan->files = std::move(kept);
}

// Of the files, too, the run keeps its own share's: the list's others that
// shared an icon with an entry stayed until the icons were decided.
void KeepOwnShare(const Shard& shard, CliPlan* plan) {
    std::vector<PlannedFile>& files = plan->files;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&shard](const PlannedFile& file) { return !IsOwnFile(shard, file); }),
                files.end());
}

bool PlanListedFiles(const CliOptions& options, Gathering* gathering) {
    ConversionJob* job = gathering->job;
    std::vector<ListEntry> entries;
    if (!ReadFileList(options.filesFrom, options.nullSeparated, job->cancel, &entries)) {
        PrintErrorLine(QuotedForLine(options.filesFrom.c_str()) + ": cannot read the list");
        return false;
    }
    for (ListEntry& entry : entries) {
        if (entry.refused) {
            RecordFileFailureOf(job, entry.reason, entry.path.c_str(), -1);
        } else {
            PlanListedFile(options, job, std::move(entry.path), gathering->plan);
        }
    }
    AskAboutListedFiles(gathering);
    DropSharedIcons(job, gathering->plan);
    // Kept until here: another share's entry decides which of two that give
    // one icon converts. The walk never gathers another share's file.
    KeepOwnShare(options.shard, gathering->plan);
    return true;
}

// The files of the folder or list; of its records, the job keeps its own
// share's, so that the shares' reports add up to one run's and only the
// share that owns a failure fails.
bool CollectFiles(const CliOptions& options, Gathering* gathering) {
    if (!options.filesFrom.empty()) return PlanListedFiles(options, gathering);
    WalkFolder("", gathering->job, CollectFile, gathering);
    return true;
}

// The golden ratio's fraction: its multiples mod 1 spread evenly over [0, 1)
// however many are taken.
constexpr double kSampleStep = 0.6180339887498949;

void OrderForRun(std::vector<PlannedFile>* files) {
    std::stable_sort(files->begin(), files->end(),
                     [](const PlannedFile& a, const PlannedFile& b) { return a.sizeBytes > b.sizeBytes; });
    const size_t count = files->size();
    std::vector<PlannedFile> ordered;
    ordered.reserve(count);
    std::vector<bool> taken(count);
    size_t largest = 0;  // the largest file not taken
    double point = 0;
    while (ordered.size() < count) {
        while (taken[largest]) ++largest;
        size_t pick = largest;
        const bool sample = ordered.size() % kSampleEvery == kSampleEvery - 1;
        if (sample) {
            // Of the files from largest on, the one at point, or the next not taken.
            point = std::fmod(point + kSampleStep, 1.0);
            pick = largest + static_cast<size_t>(point * static_cast<double>(count - largest));
            while (taken[pick]) pick = pick + 1 < count ? pick + 1 : largest;
        }
        taken[pick] = true;
        ordered.push_back(std::move((*files)[pick]));
        ordered.back().sample = sample;
    }
    *files = std::move(ordered);
}

// What the options ask of the run; a folder's roots, and how OUT compares
// names, are PlanFolder's.
RunSettings SettingsOf(const CliOptions& options) {
    RunSettings settings;
    settings.crop = options.crop ? 1 : 0;
    settings.recurse = options.recurse ? 1 : 0;
    settings.keepOrientation = options.keepOrientation ? 1 : 0;
    settings.manageColour = options.manageColour ? 1 : 0;
    settings.exclude = &options.exclude;
    settings.shard = options.shard;
    return settings;
}

bool PlanFolder(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    CopyText(job->settings.inputRoot, sizeof job->settings.inputRoot, options.input.c_str());
    CopyText(job->settings.outputRoot, sizeof job->settings.outputRoot, options.output.c_str());
    job->settings.foldsCase = FolderFoldsCase(job->settings.outputRoot, !options.dryRun) ? 1 : 0;
    Gathering gathering;
    gathering.job = job;
    gathering.plan = plan;
    if (!CollectFiles(options, &gathering)) return false;
    OrderForRun(&plan->files);
    return true;
}

// OUT names the icon when it ends in .ico and is no folder; otherwise the
// icon goes into the folder OUT under the picture's own name.
bool BuildSinglePaths(const CliOptions& options, IconPaths* paths) {
    const char* input = options.input.c_str();
    const char* output = options.output.c_str();
    if (HasExtension(output, ".ico") && !IsFolder(output)) {
        BuildNamedIconPaths(input, output, paths);
        return true;
    }
    return BuildPictureIconPaths(input, output, paths);
}

bool PlanSingleFile(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    if (options.shard.count > 1 || !options.filesFrom.empty() || options.deleteOrphans) {
        PrintUsageError(QuotedForLine(options.input.c_str()) + ": --shard, --files-from and --delete take a folder");
        return false;
    }
    plan->singleFile = true;
    PlannedFile file{"", FileNameOf(options.input.c_str())};
    TakeFacts(ReadFileFacts(options.input.c_str()), &file);
    const auto sizeBytes = static_cast<int64_t>(file.sizeBytes);
    // IN and OUT fit (ParseCliOptions saw to it): the icon's path is the longer.
    if (!BuildSinglePaths(options, &plan->singlePaths)) {
        RecordPathTooLongOf(job, options.input.c_str(),
                            IconPathOf(options.output.c_str(), FileNameOf(options.input.c_str())), sizeBytes);
        return true;
    }
    plan->files.push_back(std::move(file));
    return true;
}

}  // namespace

std::string PathInsideInput(const PlannedFile& file) {
    if (file.relativeFolder.empty()) return file.fileName;
    return file.relativeFolder + kPathSeparator + file.fileName;
}

bool PlanRun(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    if (!PathExists(options.input.c_str())) {
        PrintErrorLine(QuotedForLine(options.input.c_str()) + ": no such file or folder");
        return false;
    }
    job->settings = SettingsOf(options);
    if (IsFolder(options.input.c_str())) return PlanFolder(options, job, plan);
    return PlanSingleFile(options, job, plan);
}

