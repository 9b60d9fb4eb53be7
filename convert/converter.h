// One JPEG file of the input tree to one icon at the same relative place in
// the output tree: paths, status text, decoding, fitting, rendering of the six
// sides, and the hand-over to the encoder and the writer. The walk that finds
// the files is the batch module's.
#pragma once

#include <cstddef>
#include <string>

#include "batch/conversion_job.h"
#include "convert/failures.h"
#include "convert/icon_encoder.h"
#include "platform/imaging.h"
#include "platform/paths.h"

// The two paths of one file. relativeFolder is empty for the input root.
struct IconPaths {
    char outputFolder[kMaxPath] = {};  // outputRoot joined with relativeFolder
    char outputPath[kMaxPath] = {};    // ... with fileName, its extension made ".ico"
    char inputPath[kMaxPath] = {};     // inputRoot, relativeFolder and fileName
    // The leading bytes of outputFolder that are the root the user gave:
    // followed where it is a link, unlike every folder below it.
    size_t outputRootBytes = 0;
};

// False when a path does not fit in kMaxPath bytes: such a file is passed over
// rather than converted under a cut-off name.
bool BuildIconPaths(const ConversionJob* job, const char* relativeFolder, const char* fileName, IconPaths* paths);

// The paths of one picture the user named (picturePath), its icon in the
// folder outputFolder under the picture's own name; the whole folder is the
// root the user gave. False when a path does not fit, as BuildIconPaths.
bool BuildPictureIconPaths(const char* picturePath, const char* outputFolder, IconPaths* paths);

// ... its icon at iconPath (which fits, as picturePath does), in the folder
// cut from it.
void BuildNamedIconPaths(const char* picturePath, const char* iconPath, IconPaths* paths);

// The whole path of fileName's icon in outputFolder (its extension made
// ".ico"), however long: for a line that names a path too long to be held.
std::string IconPathOf(const char* outputFolder, const char* fileName);

// Records "path too long" for a picture (picturePath, its whole path) whose
// own path did not fit, when iconPath is empty, else whose icon's path
// (iconPath) did not: the line names the path that did not fit and its
// detail says whose it is ("the picture's path", "the icon's path"); the
// report names the picture. sizeBytes as RecordFileFailureOf takes it.
void RecordPathTooLongOf(ConversionJob* job, const char* picturePath, const std::string& iconPath, int64_t sizeBytes);

// Converts one file: counts it in processed, creates the output folder, shows
// "変換=%d out=%s in=%s", decodes, renders and encodes the six sides, writes
// the icon with the picture's modification time, counted in converted. A file that cannot be converted is counted
// in failed and told to the job's observer; no icon is written for it and an
// existing icon at its output path is left untouched.
void ConvertImageToIcon(const char* relativeFolder, const char* fileName, ConversionJob* job);

// Counts the record in the job (in failed or skipped, as its reason says)
// and tells it to the job's observer; a record of another share than the
// job's is neither (it is that share's run's).
void RecordFailure(ConversionJob* job, const FailureRecord& record);

// RecordFailure for wholePath, a picture or folder named as the run names
// it (under the input root, or as a list gave it); detail as the record has it.
void RecordFailureOf(ConversionJob* job, FailureReason reason, const char* wholePath, const char* detail = "");

// RecordFailureOf for a file passed over before its conversion, with its
// size in bytes (below 0 when not known): a record of one of the run's files.
void RecordFileFailureOf(ConversionJob* job, FailureReason reason, const char* wholePath, int64_t sizeBytes,
                         const char* detail = "");

// Renders the six sides of a decoded picture of width x height, fitted by
// crop, and encodes their slots into set. False when a side could not be
// rendered or fetched: the set must not be written then.
bool RenderIcon(const Picture& picture, int32_t width, int32_t height, int crop, IconImageSet* set);

// Writes the icon in set to paths.outputPath, with pictureTime (the
// picture's modification time as it was before decoding, 0 for the time of
// writing) as its own; when rendered is false (a side could not be rendered)
// records "cannot render" instead and writes nothing, so that no half-blank
// icon replaces an earlier one; where a folder below the output root is a
// link, records "cannot write" (the folder is a link) and writes nothing.
// Releases the set.
void StoreIcon(const IconPaths& paths, bool rendered, int64_t pictureTime, IconImageSet* set, ConversionJob* job);

// Everything ConvertImageToIcon does after counting the file and building its
// paths; the command line calls it for one file with an output name of its own.
void ConvertPictureFile(const IconPaths& paths, ConversionJob* job);
