#include "cli/plan.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "batch/exclusion.h"
#include "batch/folder_walker.h"
#include "platform/path_join.h"
#include "platform/text.h"

namespace {

void CollectFile(void* context, const char* relativeFolder, const char* fileName, uint64_t sizeBytes) {
    static_cast<CliPlan*>(context)->files.push_back(PlannedFile{relativeFolder, fileName, sizeBytes});
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// An entry that is absolute, names a drive or climbs out with ".." would put
// its icon outside OUT. Both separators count, in every build: refusing a
// Linux name with a backslash in it costs less than an icon written elsewhere.
bool IsInsideInput(const std::string& entry) {
    if (entry.empty() || IsSeparator(entry[0]) || (entry.size() > 1 && entry[1] == ':')) return false;
    size_t start = 0;
    while (start <= entry.size()) {
        size_t end = start;
        while (end < entry.size() && !IsSeparator(entry[end])) ++end;
        if (entry.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// One entry of a list: "./a/b.jpg", as find writes it, is a/b.jpg. One that
// --exclude takes, or that lies in a folder it takes, is passed over as the
// walk would pass it over.
void PlanListedFile(const CliOptions& options, ConversionJob* job, std::string entry, CliPlan* plan) {
    while (entry.compare(0, 2, "./") == 0) entry.erase(0, 2);
    if (!IsInsideInput(entry)) {
        RecordFileFailureOf(job, FailureReason::kOutsideInput, entry.c_str(), -1);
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

// Two entries of a list that would share one icon (a.jpg and a.JPG, or one
// file listed twice): the first is converted and each later one reported,
// as the walk does for the files of a folder, with the first named relative
// to IN.
void DropSharedIcons(ConversionJob* job, CliPlan* plan) {
    std::unordered_map<std::string, std::string> inputByIcon;
    std::vector<PlannedFile> kept;
    kept.reserve(plan->files.size());
    for (PlannedFile& file : plan->files) {
        IconPaths paths;
        // A path that does not fit is the converter's to report.
        if (BuildIconPaths(job, file.relativeFolder.c_str(), file.fileName.c_str(), &paths)) {
            const auto [first, isNew] =
                inputByIcon.emplace(paths.outputPath, PathInsideRoot(job->inputRoot, paths.inputPath));
            if (!isNew) {
                RecordFileFailureOf(job, FailureReason::kSameIcon, paths.inputPath,
                                    static_cast<int64_t>(file.sizeBytes), first->second.c_str());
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
        std::fprintf(stderr, "tilemint-cli: %s: cannot read the list\n", QuotedForLine(options.filesFrom.c_str()).c_str());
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

// Every run of a split sees the whole tree (and reports what the walk
// reports in it); it keeps the files of its own share.
void KeepOwnShare(const Shard& shard, CliPlan* plan) {
    std::vector<PlannedFile>& files = plan->files;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&shard](const PlannedFile& file) {
                                   return ShareOf(file.relativeFolder.c_str(), file.fileName.c_str(), shard.count) !=
                                          shard.index;
                               }),
                files.end());
}

void OrderLargestFirst(std::vector<PlannedFile>* files) {
    std::stable_sort(files->begin(), files->end(),
                     [](const PlannedFile& a, const PlannedFile& b) { return a.sizeBytes > b.sizeBytes; });
}

bool PlanFolder(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    CopyText(job->inputRoot, sizeof job->inputRoot, options.input.c_str());
    CopyText(job->outputRoot, sizeof job->outputRoot, options.output.c_str());
    job->exclude = &options.exclude;
    if (options.filesFrom.empty()) {
        WalkFolder("", job, CollectFile, plan);
    } else if (!PlanListedFiles(options, job, plan)) {
        return false;
    }
    KeepOwnShare(options.shard, plan);
    OrderLargestFirst(&plan->files);
    return true;
}

// OUT names the icon when it ends in .ico and is no folder; otherwise the
// icon goes into the folder OUT under the picture's own name.
bool BuildSinglePaths(const CliOptions& options, IconPaths* paths) {
    const char* input = options.input.c_str();
    const char* output = options.output.c_str();
    CopyText(paths->inputPath, sizeof paths->inputPath, input);
    if (HasExtension(output, ".ico") && !IsFolder(output)) {
        CopyText(paths->outputPath, sizeof paths->outputPath, output);
        CopyText(paths->outputFolder, sizeof paths->outputFolder, output);
        RemoveFileSpec(paths->outputFolder);
        return true;
    }
    CopyText(paths->outputFolder, sizeof paths->outputFolder, output);
    return JoinPath(paths->outputPath, output, FileNameOf(input)) && RenameExtension(paths->outputPath, ".ico");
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
    plan->files.push_back(PlannedFile{"", FileNameOf(options.input.c_str()), static_cast<uint64_t>(sizeBytes)});
    return true;
}

}  // namespace

bool PlanRun(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    if (!PathExists(options.input.c_str())) {
        std::fprintf(stderr, "tilemint-cli: %s: no such file or folder\n", QuotedForLine(options.input.c_str()).c_str());
        return false;
    }
    job->crop = options.crop ? 1 : 0;
    job->recurse = options.recurse ? 1 : 0;
    job->keepOrientation = options.keepOrientation ? 1 : 0;
    job->manageColour = options.manageColour ? 1 : 0;
    if (IsFolder(options.input.c_str())) return PlanFolder(options, job, plan);
    return PlanSingleFile(options, job, plan);
}
