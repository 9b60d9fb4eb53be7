// What a run records of a file or folder it did not convert: a reason from
// one table, the path relative to the input root and a detail. The command
// line's lines and the window's texts are each made from the record; nothing
// here prints, counts or knows a window. The Japanese texts are UTF-8 here;
// the window build compiles them into code page 932.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "platform/decode_policy.h"

// Every reason a run gives; a new one is a row of kReasons, nothing more.
enum class FailureReason : uint8_t {
    kCannotDecode,
    kPathTooLong,
    kTooLarge,
    kTooManyScans,
    kCannotWrite,
    kCannotRender,
    kNoSuchFile,
    kNotRegularFile,
    kTooManyOpenFiles,
    kOutsideInput,
    kNulInEntry,
    kCannotOpenFolder,
    kLinkLoop,
    kSameIcon,
    kSameFolder,
    kUpToDate,
    kInterrupted,
    kNoWorker,
    kImagingUnavailable,
    kNameOutsideCodePage,
    kCannotDelete,
    kPictureGone,
    kFolderGone,
    kNotBegun,
    kListedTwice,
};

// Whether a record counts as a failure of the run, as a file passed over, or
// says why the command line's --delete removed a file or folder of OUT.
enum class FailureKind : uint8_t { kFailed, kSkipped, kDeleted };

struct ReasonEntry {
    FailureReason reason;
    FailureKind kind;
    const char* english;  // the command line's
    const char* japanese;  // the window's
    // Between the text and a detail: ": " before the system's words, " " before
    // the path that the text names ("same icon as PATH").
    const char* detailJoin;
    // The decode's failure that the run reports as this reason; kNone for
    // none. A failure no row names is "cannot decode".
    DecodeFailure decodeFailure = DecodeFailure::kNone;
};

constexpr ReasonEntry kReasons[] = {
    {FailureReason::kCannotDecode, FailureKind::kFailed, "cannot decode", "画像を読み込めません", ": ", DecodeFailure::kUnreadable},
    {FailureReason::kPathTooLong, FailureKind::kFailed, "path too long", "パスが長すぎます", ": "},
    {FailureReason::kTooLarge, FailureKind::kFailed, "picture too large", "画像が大きすぎます", ": ", DecodeFailure::kTooLarge},
    {FailureReason::kTooManyScans, FailureKind::kFailed, "too many scans", "スキャンが多すぎます", ": ", DecodeFailure::kTooManyScans},
    {FailureReason::kCannotWrite, FailureKind::kFailed, "cannot write", "書き込めません", ": "},
    {FailureReason::kCannotRender, FailureKind::kFailed, "cannot render", "描画できません", ": "},
    {FailureReason::kNoSuchFile, FailureKind::kFailed, "no such file", "ファイルがありません", ": ", DecodeFailure::kNoSuchFile},
    {FailureReason::kNotRegularFile, FailureKind::kFailed, "not a regular file", "通常のファイルではありません", ": ", DecodeFailure::kNotRegularFile},
    {FailureReason::kTooManyOpenFiles, FailureKind::kFailed, "too many open files", "開いているファイルが多すぎます", ": ", DecodeFailure::kTooManyOpenFiles},
    {FailureReason::kOutsideInput, FailureKind::kFailed, "not a relative path inside IN", "入力フォルダの中の相対パスではありません", ": "},
    {FailureReason::kNulInEntry, FailureKind::kFailed, "holds a NUL byte; use --null", "NUL 文字を含みます (--null を使ってください)", ": "},
    {FailureReason::kCannotOpenFolder, FailureKind::kFailed, "cannot open folder", "フォルダを開けません", ": "},
    // A folder reached again through a link to one of its own ancestors.
    {FailureReason::kLinkLoop, FailureKind::kFailed, "link loop", "フォルダが循環しています", ": "},
    // Two pictures of one folder that give one icon name (a.jpg, a.JPG).
    {FailureReason::kSameIcon, FailureKind::kFailed, "same icon as", "同じ名前のアイコンになる画像があります", " "},
    // A folder walked already, reached again through a link elsewhere.
    {FailureReason::kSameFolder, FailureKind::kSkipped, "same folder as", "変換済みのフォルダへのリンクです", " "},
    // Under --update: the icon is not older than its picture.
    {FailureReason::kUpToDate, FailureKind::kSkipped, "up to date", "最新です", ": "},
    // A file under way when an interrupt came, abandoned.
    {FailureReason::kInterrupted, FailureKind::kSkipped, "interrupted", "中断しました", ": "},
    {FailureReason::kNoWorker, FailureKind::kFailed, "cannot start the conversion thread", "変換を開始できません", ": "},
    // Once for a run: no picture can be decoded at all.
    {FailureReason::kImagingUnavailable, FailureKind::kFailed, "imaging not available", "画像処理を開始できません", ": "},
    // A name that the ANSI code page cannot hold: a path made from it would
    // name another file, or none.
    {FailureReason::kNameOutsideCodePage, FailureKind::kFailed, "name outside the code page", "名前に扱えない文字があります", ": "},
    {FailureReason::kCannotDelete, FailureKind::kFailed, "cannot delete", "削除できません", ": "},
    // An icon of OUT whose picture IN no longer has.
    {FailureReason::kPictureGone, FailureKind::kDeleted, "picture gone", "画像がなくなりました", ": "},
    // A folder of OUT left empty by that, which IN no longer has.
    {FailureReason::kFolderGone, FailureKind::kDeleted, "folder gone", "フォルダがなくなりました", ": "},
    // Not started: the run stopped when the output took no more files (no
    // space left, read-only, over quota), which the detail names.
    {FailureReason::kNotBegun, FailureKind::kSkipped, "not begun", "開始しませんでした", ": "},
    // A --files-from entry naming a file an earlier entry named: converted once.
    {FailureReason::kListedTwice, FailureKind::kSkipped, "listed twice", "二度指定されています", ": "},
};
static_assert(std::size(kReasons) == static_cast<size_t>(FailureReason::kListedTwice) + 1,
              "one row for every reason");

constexpr bool RowsInReasonOrder() {
    for (size_t i = 0; i < std::size(kReasons); ++i) {
        if (static_cast<size_t>(kReasons[i].reason) != i) return false;
    }
    return true;
}
static_assert(RowsInReasonOrder(), "a reason's row is found by its number");

constexpr const ReasonEntry& ReasonOf(FailureReason reason) { return kReasons[static_cast<size_t>(reason)]; }

// The detail names a picture or folder relative to the input root ("same
// icon as", "same folder as"), not the system's words.
constexpr bool DetailIsPath(const ReasonEntry& entry) { return entry.detailJoin[0] == ' '; }

// The reason a run gives for a decode that failed: the row that names it.
constexpr FailureReason ReasonOfDecode(DecodeFailure failure) {
    for (const ReasonEntry& entry : kReasons) {
        if (entry.decodeFailure == failure && failure != DecodeFailure::kNone) return entry.reason;
    }
    return FailureReason::kCannotDecode;
}

struct FailureRecord {
    FailureReason reason = FailureReason::kCannotDecode;
    // The picture or folder relative to the input root, on the platform's
    // separator ("" for the root itself, or for the whole run); a path that
    // is not inside the root (a list's entry) as it was given.
    const char* path = "";
    // The path as the run's lines show it: the whole path, or the icon's
    // for "cannot write"; "" for the whole run.
    const char* shownPath = "";
    // The system's words for the failure, or the other picture or folder
    // relative to the input root as path is; "" for none.
    const char* detail = "";
    // A file passed over before its conversion (two pictures with one icon,
    // a list's entry amiss), which the run counts among its files; its size
    // in bytes, below 0 when not known.
    bool ofFile = false;
    int64_t sizeBytes = -1;
    // Of the run itself (imaging, the output folder), not of a picture or
    // folder of the input tree: every share's run has it.
    bool ofRun = false;
    // Of a file step that failed, errno's value (the window build's made
    // from its system's code); 0 for none.
    int errorNumber = 0;
};

// "shownPath: text", the detail behind it, the path quoted for a line; the
// text alone for a record of the whole run.
std::string FormatFailureLine(const FailureRecord& record);
