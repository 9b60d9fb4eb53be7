/*
 * Turns the options into a list of files without converting any. PlanRun checks that the input
 * exists and sets the job's flags, then either walks a folder, with CollectFile as the visitor, or
 * works out the paths of one picture. Failures after the existence check go into the job and do
 * not stop the plan.
 */
#include "app/cli_plan.h"

#include <cstdio>

#include "batch/folder_walker.h"
#include "convert/texts.h"
#include "platform/text.h"

namespace {

void CollectFile(void* context, const char* relativeFolder, const char* fileName) {
    // PlannedFile holds strings of its own, so the entry outlives the walk's path buffers, which
    // are reused.
    static_cast<CliPlan*>(context)->files.push_back(PlannedFile{relativeFolder, fileName});
}

void PlanFolder(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    CopyText(job->inputRoot, sizeof job->inputRoot, options.input.c_str());
    CopyText(job->outputRoot, sizeof job->outputRoot, options.output.c_str());
    WalkFolder("", job, CollectFile, plan);
}

// OUT names the icon when it ends in .ico and is no folder; otherwise the
// icon goes into the folder OUT under the picture's own name.
bool BuildSinglePaths(const CliOptions& options, IconPaths* paths) {
    const char* input = options.input.c_str();
    const char* output = options.output.c_str();
    CopyText(paths->inputPath, sizeof paths->inputPath, input);
    // The extension matches in any letter case; an existing folder named icons.ico still receives
    // the icon inside it.
    if (HasExtension(output, ".ico") && !IsFolder(output)) {
        CopyText(paths->outputPath, sizeof paths->outputPath, output);
        CopyText(paths->outputFolder, sizeof paths->outputFolder, output);
        RemoveFileSpec(paths->outputFolder);
        return true;
    }
    CopyText(paths->outputFolder, sizeof paths->outputFolder, output);
    // With IN a/cat.jpg and OUT out, the path becomes out/cat.jpg, then out/cat.ico.
    return JoinPath(paths->outputPath, output, FileNameOf(input)) && RenameExtension(paths->outputPath, ".ico");
}

void PlanSingleFile(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    plan->singleFile = true;
    if (!BuildSinglePaths(options, &plan->singlePaths)) {
        // The file list stays empty here, yet PlanRun still returns true; only the job tells of
        // the failure.
        RecordFailure(job, options.input.c_str(), kReasonPathTooLong);
        return;
    }
    plan->files.push_back(PlannedFile{"", FileNameOf(options.input.c_str())});
}

}  // namespace

bool PlanRun(const CliOptions& options, ConversionJob* job, CliPlan* plan) {
    if (!PathExists(options.input.c_str())) {
        std::fprintf(stderr, "tilemint-cli: %s: no such file or folder\n", QuotedForLine(options.input.c_str()).c_str());
        return false;
    }
    // Set before the walk below, which decides by recurse whether to enter subfolders.
    job->crop = options.crop ? 1 : 0;
    job->recurse = options.recurse ? 1 : 0;
    job->keepOrientation = options.keepOrientation ? 1 : 0;
    if (IsFolder(options.input.c_str())) {
        PlanFolder(options, job, plan);
    } else {
        PlanSingleFile(options, job, plan);
    }
    return true;
}
