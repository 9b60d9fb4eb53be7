#include "convert/converter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/fit.h"
#include "convert/icon_encoder.h"
#include "convert/texts.h"
#include "platform/imaging.h"
#include "platform/path_join.h"
#include "platform/text.h"

namespace {

constexpr size_t kStatusTextBytes = 2 * kMaxPath;  // the status text with its zero
// Room for any status text whole: two paths of 259 bytes, the count and the
// words take under 550 bytes.
constexpr size_t kWholeStatusBytes = kStatusTextBytes + kMaxPath;

// Renders one side onto a fresh canvas and encodes its slots. False when the
// picture could not be drawn, the canvas could not be turned into a bitmap
// of that side, or its pixels could not be fetched for a slot.
bool RenderSide(const Picture& picture, int32_t width, int32_t height, int32_t side, int crop,
                const DrawingContexts& contexts, IconImageSet* set) {
    const PictureFit fit = FitPictureToSide(width, height, side, crop);
    Canvas canvas = MakeCanvas(side);
    const bool pictureDrawn = DrawPicture(canvas, picture, fit.source, fit.drawn);
    RenderedBitmap bitmap = MakeRenderedBitmap(canvas);
    RenderedSide rendered;
    rendered.side = side;
    rendered.bitmap = bitmap;
    rendered.drawn = fit.drawn;
    rendered.crop = crop;
    DescribeBitmap(bitmap, &rendered.width, &rendered.height);
    const bool fetched = EncodeSlotsForSide(rendered, contexts, set);
    ReleaseRenderedBitmap(&bitmap);
    ReleaseCanvas(&canvas);
    return pictureDrawn && fetched && rendered.width == side && rendered.height == side;
}

// The icon's folder, made where missing, below the root as the user gave it.
bool OpenIconFolder(const IconPaths& paths, OutputFolder* folder, FileError* error) {
    const size_t rootBytes = std::min(paths.outputRootBytes, strlen(paths.outputFolder));
    const std::string root(paths.outputFolder, rootBytes);
    const char* below = paths.outputFolder + rootBytes;
    while (*below == kPathSeparator) ++below;
    return OpenOutputFolder(root.c_str(), below, folder, error);
}

// The record of wholePath, named relative to the input root in the report.
FailureRecord RecordOfPath(const ConversionJob* job, FailureReason reason, const char* wholePath, const char* detail) {
    FailureRecord record;
    record.reason = reason;
    record.path = PathInsideRoot(job->settings.inputRoot, wholePath);
    record.shownPath = wholePath;
    record.detail = detail;
    return record;
}

// ... of a file passed over before its conversion, with its size.
FailureRecord FileRecordOfPath(const ConversionJob* job, FailureReason reason, const char* wholePath,
                               int64_t sizeBytes, const char* detail) {
    FailureRecord record = RecordOfPath(job, reason, wholePath, detail);
    record.ofFile = true;
    record.sizeBytes = sizeBytes;
    return record;
}

// a, b and c joined by the one rule, however long.
std::string JoinedWhole(const char* a, const char* b, const char* c) {
    std::vector<char> whole(strlen(a) + strlen(b) + strlen(c) + 3);
    JoinPathText(whole.data(), whole.size(), a, b);
    JoinPathText(whole.data(), whole.size(), whole.data(), c);
    return whole.data();
}

// The path of the two that did not fit is named in full: the picture's, or
// else the icon's.
void RecordPathsTooLong(ConversionJob* job, const char* relativeFolder, const char* fileName) {
    const std::string picture = JoinedWhole(job->settings.inputRoot, relativeFolder, fileName);
    std::string icon;
    if (picture.size() < kMaxPath) {
        icon = IconPathOf(JoinedWhole(job->settings.outputRoot, relativeFolder, "").c_str(), fileName);
    }
    RecordPathTooLongOf(job, picture.c_str(), icon, -1);
}

// Named by the icon that could not be written, kept by its picture, with the
// system's words for why.
void RecordCannotWrite(ConversionJob* job, const IconPaths& paths, const FileError& error) {
    const std::string why = FileErrorText(error);
    FailureRecord record;
    record.reason = FailureReason::kCannotWrite;
    record.path = PathInsideRoot(job->settings.inputRoot, paths.inputPath);
    record.shownPath = paths.outputPath;
    record.detail = why.c_str();
    record.errorNumber = error.errorNumber;
    RecordFailure(job, record);
}

void StoreIconIn(const IconPaths& paths, const OutputFolder& folder, bool rendered, int64_t pictureTime,
                 IconImageSet* set, ConversionJob* job) {
    if (!rendered) {
        RecordFailureOf(job, FailureReason::kCannotRender, paths.inputPath);
        *set = IconImageSet{};
        return;
    }
    FileError error;
    if (WriteIconFile(folder, FileNameOf(paths.outputPath), set, &error, pictureTime)) {
        ++job->counts.converted;
    } else {
        RecordCannotWrite(job, paths, error);
    }
}

// The count and both paths, formatted whole, then cut behind its last whole
// character where it does not fit its buffer.
void ShowConvertingText(const IconPaths& paths, ConversionJob* job) {
    char whole[kWholeStatusBytes];
    if (snprintf(whole, sizeof whole, kConvertingFormat, job->processed, paths.outputPath, paths.inputPath) < 0) {
        whole[0] = '\0';
    }
    char status[kStatusTextBytes];
    CopyText(status, sizeof status, whole);
    ShowRunText(job->observer, kStatusFilePart, status);
}

// Everything after the folder is open: the decode, the rendering and the
// icon.
void ConvertInto(const IconPaths& paths, const OutputFolder& folder, ConversionJob* job) {
    DecodeOptions options;
    options.upright = job->settings.keepOrientation == 0;
    options.manageColour = job->settings.manageColour != 0;
    Picture picture = DecodePicture(paths.inputPath, options);
    // Read by the decode as it opened the file, before it read it: a picture
    // changed while it converts keeps a newer time than its icon, and a
    // later --update converts it again.
    const int64_t pictureTime = picture.modifiedNanoseconds;
    int32_t width = 0;
    int32_t height = 0;
    MeasurePicture(picture, &width, &height);
    if (!picture.handle || width <= 0 || height <= 0) {
        // No blank icon for a file that gave no picture: an earlier icon stays.
        if (picture.failure == DecodeFailure::kAbandoned) {
            ++job->counts.abandoned;  // the run was stopped, the file is not at fault
        } else {
            RecordFailureOf(job, ReasonOfDecode(picture.failure), paths.inputPath, picture.detail);
        }
        ReleasePicture(&picture);
        return;
    }

    if (*picture.note != '\0') {
        FileNote note;
        note.path = PathInsideRoot(job->settings.inputRoot, paths.inputPath);
        note.shownPath = paths.inputPath;
        note.text = picture.note;
        TellNote(job->observer, note);
    }
    if (picture.keptProfile[0] != '\0') {
        ++job->counts.keptProfiles;
        TellKeptProfile(job->observer, picture.keptProfile);
    }
    IconImageSet set;
    const bool rendered = RenderIcon(picture, width, height, job->settings.crop, &set);
    StoreIconIn(paths, folder, rendered, pictureTime, &set, job);
    ReleasePicture(&picture);
}

// The icon's path: fileName in paths' outputFolder, its extension made ".ico".
bool NameIconInFolder(const char* fileName, IconPaths* paths) {
    return JoinPath(paths->outputPath, paths->outputFolder, "") && AppendPath(paths->outputPath, fileName) &&
           RenameExtension(paths->outputPath, ".ico") &&
           // The folder must also take the separator that its creation needs.
           strlen(paths->outputFolder) + 1 < kMaxPath;
}

}  // namespace

bool BuildIconPaths(const ConversionJob* job, const char* relativeFolder, const char* fileName, IconPaths* paths) {
    paths->outputRootBytes = strlen(job->settings.outputRoot);
    bool ok = JoinPath(paths->outputFolder, job->settings.outputRoot, relativeFolder);
    ok = ok && JoinPath(paths->inputPath, job->settings.inputRoot, relativeFolder) && AppendPath(paths->inputPath, fileName);
    return ok && NameIconInFolder(fileName, paths);
}

bool BuildPictureIconPaths(const char* picturePath, const char* outputFolder, IconPaths* paths) {
    CopyText(paths->inputPath, sizeof paths->inputPath, picturePath);
    CopyText(paths->outputFolder, sizeof paths->outputFolder, outputFolder);
    paths->outputRootBytes = strlen(paths->outputFolder);  // the user's, all of it
    return NameIconInFolder(FileNameOf(picturePath), paths);
}

void BuildNamedIconPaths(const char* picturePath, const char* iconPath, IconPaths* paths) {
    CopyText(paths->inputPath, sizeof paths->inputPath, picturePath);
    CopyText(paths->outputPath, sizeof paths->outputPath, iconPath);
    // Windows takes '/' too, but cuts a file spec at a backslash only.
    CopyText(paths->outputFolder, sizeof paths->outputFolder, iconPath);
    ToNativeSeparators(paths->outputFolder);
    RemoveFileSpec(paths->outputFolder);
    paths->outputRootBytes = strlen(paths->outputFolder);  // the user's, all of it
}

std::string IconPathOf(const char* outputFolder, const char* fileName) {
    const char* dot = strrchr(fileName, '.');
    const size_t stemBytes = dot ? static_cast<size_t>(dot - fileName) : strlen(fileName);
    const std::string iconName = std::string(fileName, stemBytes) + ".ico";
    return JoinedWhole(outputFolder, iconName.c_str(), "");
}

void RecordPathTooLongOf(ConversionJob* job, const char* picturePath, const std::string& iconPath, int64_t sizeBytes) {
    const bool icon = !iconPath.empty();
    FailureRecord record = FileRecordOfPath(job, FailureReason::kPathTooLong, picturePath, sizeBytes,
                                            icon ? "the icon's path" : "the picture's path");
    if (icon) record.shownPath = iconPath.c_str();
    RecordFailure(job, record);
}

void RecordFailure(ConversionJob* job, const FailureRecord& record) {
    const Shard& shard = job->settings.shard;
    if (!record.ofRun && shard.count > 1 && ShareOfPath(record.path, shard.count) != shard.index) return;
    if (ReasonOf(record.reason).kind == FailureKind::kSkipped) {
        ++job->counts.skipped;
    } else {
        ++job->counts.failed;
    }
    TellFailure(job->observer, record);
}

void RecordFailureOf(ConversionJob* job, FailureReason reason, const char* wholePath, const char* detail) {
    RecordFailure(job, RecordOfPath(job, reason, wholePath, detail));
}

void RecordFileFailureOf(ConversionJob* job, FailureReason reason, const char* wholePath, int64_t sizeBytes,
                         const char* detail) {
    RecordFailure(job, FileRecordOfPath(job, reason, wholePath, sizeBytes, detail));
}

void ConvertPictureFile(const IconPaths& paths, ConversionJob* job) {
    // Shown first, so that the bar names also a file whose icon's folder
    // then cannot be opened.
    ShowConvertingText(paths, job);
    // Opened for every file, also when the folder exists: the walk may have
    // been handed a folder that was removed since, or swapped for a link.
    OutputFolder folder;
    FileError error;
    if (OpenIconFolder(paths, &folder, &error)) {
        ConvertInto(paths, folder, job);
    } else if (error.problem == FileProblem::kTooManyOpenFiles) {
        // The process's lack, as when the picture could not be opened.
        RecordFailureOf(job, FailureReason::kTooManyOpenFiles, paths.inputPath);
    } else {
        RecordCannotWrite(job, paths, error);
    }
    CloseOutputFolder(&folder);
}

void StoreIcon(const IconPaths& paths, bool rendered, int64_t pictureTime, IconImageSet* set, ConversionJob* job) {
    OutputFolder folder;
    FileError error;
    if (rendered && !OpenIconFolder(paths, &folder, &error)) {
        RecordCannotWrite(job, paths, error);
        *set = IconImageSet{};
    } else {
        StoreIconIn(paths, folder, rendered, pictureTime, set, job);
    }
    CloseOutputFolder(&folder);
}

bool RenderIcon(const Picture& picture, int32_t width, int32_t height, int crop, IconImageSet* set) {
    DrawingContexts contexts = OpenDrawingContexts();
    bool rendered = true;
    for (const int32_t side : kIconSizes) {
        rendered = RenderSide(picture, width, height, side, crop, contexts, set) && rendered;
    }
    CloseDrawingContexts(&contexts);
    return rendered;
}

void ConvertImageToIcon(const char* relativeFolder, const char* fileName, ConversionJob* job) {
    ++job->processed;
    IconPaths paths;
    if (!BuildIconPaths(job, relativeFolder, fileName, &paths)) {
        RecordPathsTooLong(job, relativeFolder, fileName);
        return;
    }
    ConvertPictureFile(paths, job);
}
