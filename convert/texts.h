// The system's own texts, in one place. The source is UTF-8; the window build
// compiles with -fexec-charset=CP932, so the Japanese words reach the binary
// in code page 932 there and in UTF-8 (the locale's code page) elsewhere.
#pragma once

// "変換" is "conversion".
constexpr char kConvertingFormat[] = "変換=%d out=%s in=%s";  // count, output path, input path
constexpr char kConvertedFormat[] = "変換=%d";                // files handled by the run
constexpr char kWorkerFormat[] = "thread=%d";                // running workers
constexpr char kFailedFormat[] = " 失敗=%d";                  // behind kConvertedFormat: files that failed ("失敗": failure)
constexpr char kStoppedText[] = " 中止";                       // last: the run was stopped ("中止": stop)

// The reasons of failures are the table in convert/failures.h.
