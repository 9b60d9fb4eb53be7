#include "cli/plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

void CollectFile(void* context, const char* relativeFolder, const char* fileName, uint64_t sizeBytes) {
    static_cast<CliPlan*>(context)->files.push_back(PlannedFile{relativeFolder, fileName, sizeBytes});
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
// walk would pass it over.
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
    IconPaths paths;
    // A path that does not fit is the converter's to report.
    if (BuildIconPaths(job, file.relativeFolder.c_str(), file.fileName.c_str(), &paths)) {
        const int64_t sizeBytes = FileSizeBytes(paths.inputPath);
        if (sizeBytes < 0) {
            RecordFileFailureOf(job, FailureReason::kNoSuchFile, paths.inputPath, -1);
            return;
        }
        file.sizeBytes = static_cast<uint64_t>(sizeBytes);
    }
    plan->files.push_back(std::move(file));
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
            if (first != nullptr && *first == PathInsideRoot(job->settings.inputRoot, paths.inputPath)) {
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

bool PlanListedFiles(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    std::vector<ListEntry> entries;
    if (!ReadFileList(options.filesFrom, options.nullSeparated, job->cancel, &entries)) {
        PrintErrorLine(QuotedForLine(options.filesFrom.c_str()) + ": cannot read the list");
        return false;
    }
    for (ListEntry& entry : entries) {
        if (entry.refused) {
            RecordFileFailureOf(job, entry.reason, entry.path.c_str(), -1);
        } else {
            PlanListedFile(options, job, std::move(entry.path), plan);
        }
    }
    DropSharedIcons(job, plan);
    return true;
}

// The files of the folder or list; of its records, the job keeps its own
// share's, so that the shares' reports add up to one run's and only the
// share that owns a failure fails.
bool CollectFiles(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    if (!options.filesFrom.empty()) return PlanListedFiles(options, job, plan);
    WalkFolder("", job, CollectFile, plan);
    return true;
}

// Of the files, too, the run keeps its own share's.
void KeepOwnShare(const Shard& shard, CliPlan* plan) {
    std::vector<PlannedFile>& files = plan->files;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&shard](const PlannedFile& file) {
                                   return ShareOf(file.relativeFolder.c_str(), file.fileName.c_str(), shard.count) !=
                                          shard.index;
                               }),
                files.end());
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
    if (!CollectFiles(options, job, plan)) return false;
    KeepOwnShare(options.shard, plan);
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
    const int64_t sizeBytes = std::max<int64_t>(FileSizeBytes(options.input.c_str()), 0);
    // IN and OUT fit (ParseCliOptions saw to it): the icon's path is the longer.
    if (!BuildSinglePaths(options, &plan->singlePaths)) {
        RecordPathTooLongOf(job, options.input.c_str(),
                            IconPathOf(options.output.c_str(), FileNameOf(options.input.c_str())), sizeBytes);
        return true;
    }
    plan->files.push_back(PlannedFile{"", FileNameOf(options.input.c_str()), static_cast<uint64_t>(sizeBytes), false});
    return true;
}

}  // namespace

bool PlanRun(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    if (!PathExists(options.input.c_str())) {
        PrintErrorLine(QuotedForLine(options.input.c_str()) + ": no such file or folder");
        return false;
    }
    job->settings = SettingsOf(options);
    if (IsFolder(options.input.c_str())) return PlanFolder(options, job, plan);
    return PlanSingleFile(options, job, plan);
}

