// The system's own texts, in one place. The source is UTF-8; the window build
// compiles with -fexec-charset=CP932, so the Japanese words reach the binary
// in code page 932 there and in UTF-8 (the locale's code page) elsewhere.
#pragma once

// "変換" is "conversion".
constexpr char kConvertingFormat[] = "変換=%d out=%s in=%s";  // count, output path, input path
constexpr char kConvertedFormat[] = "変換=%d";                // files handled by the run
constexpr char kWorkerFormat[] = "thread=%d";                // running workers
constexpr char kFailedFormat[] = " 失敗=%d";                  // behind kConvertedFormat: files that failed ("失敗": failure)

// Failure reasons, shown behind the file's path.
constexpr char kReasonPathTooLong[] = "path too long";
constexpr char kReasonCannotDecode[] = "cannot decode";
constexpr char kReasonTooLarge[] = "picture too large";
constexpr char kReasonCannotWrite[] = "cannot write";
constexpr char kReasonCannotRender[] = "cannot render";
constexpr char kReasonNoSuchFile[] = "no such file";
constexpr char kReasonOutsideInput[] = "not a relative path inside IN";
constexpr char kReasonCannotOpenFolder[] = "cannot open folder";
constexpr char kReasonLinkLoop[] = "link loop";  // a folder reached again through a link to one of its ancestors
constexpr char kReasonSameIcon[] = "same icon as";  // followed by the picture converted under that icon's name
constexpr char kReasonNoWorker[] = "cannot start the conversion thread";
// Shown alone, once for a run: no picture can be decoded at all.
constexpr char kReasonImagingUnavailable[] = "imaging not available";
