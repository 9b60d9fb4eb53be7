// The walk over names that the ANSI code page (932 under the test's Wine)
// cannot hold: the listing would hand them over as a best fit (café.jpg as
// cafe.jpg, a yen sign as a backslash) or with '?', naming another file or
// none.
#include "batch/folder_walker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "platform/text.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

struct Reported {
    std::vector<std::string> outside;  // paths of "name outside the code page"
    std::vector<std::string> others;   // every other record, as its line
};

void Collect(void* context, const FailureRecord& record) {
    auto* reported = static_cast<Reported*>(context);
    if (record.reason == FailureReason::kNameOutsideCodePage) {
        reported->outside.emplace_back(record.path);
    } else {
        reported->others.push_back(FormatFailureLine(record));
    }
}

TEST(WalkFolder, NamesOutsideTheCodePageAreReportedForTheirNamesNotDecoded) {
    ASSERT_EQ(GetACP(), 932u) << "the test's Wine runs with the Japanese locale";
    TempFolder temp;
    const fs::path in = fs::path(temp.path) / "in";
    const fs::path out = fs::path(temp.path) / "out";
    fs::create_directories(in / L"\uD55C");  // a folder named in Hangul
    // Wide paths throughout: a narrow one would be read as UTF-8 here.
    for (const fs::path& picture : {in / L"\uD55C" / L"inner.jpg", in / L"\u65E5\u672C.jpg" /* 日本, in the page */,
                                    in / L"caf\u00E9.jpg", in / L"yen\u00A5.jpg", in / L"\uD55C\uAE00.jpg",
                                    in / L"\U0001F600.jpg"}) {
        fs::copy_file(SamplePath("Storm.jpg"), picture);
    }
    ConversionJob job;
    job.settings.recurse = 1;
    CopyText(job.settings.inputRoot, sizeof job.settings.inputRoot, in.string().c_str());
    CopyText(job.settings.outputRoot, sizeof job.settings.outputRoot, out.string().c_str());
    Reported reported;
    job.observer = RunObserver{nullptr, Collect, nullptr, &reported};

    ConvertFolder("", &job);

    std::sort(reported.outside.begin(), reported.outside.end());
    // One '?' a character: the emoji, two UTF-16 units, is one.
    EXPECT_EQ(reported.outside, (std::vector<std::string>{"?", "?.jpg", "??.jpg", "caf?.jpg", "yen?.jpg"}));
    EXPECT_EQ(reported.others, std::vector<std::string>{});
    EXPECT_EQ(job.counts.failed, 5);
    EXPECT_EQ(job.processed, 1);  // 日本.jpg alone; nothing below the Hangul folder
    EXPECT_EQ(fs::file_size(out / L"\u65E5\u672C.ico"), 325638u);
}

}  // namespace
