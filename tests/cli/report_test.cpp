// One object of the JSON Lines report: its fields in order, those without a
// value left out, paths in UTF-8 with '/' whatever the build's names are.
#include "cli/report.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/paths.h"
#include "tests/support/characters.h"
#include "tests/support/test_files.h"

namespace {

// Builds report entries by hand, formats each with FormatReportLine and compares the result with
// the exact JSON text. Failed starts from Converted and WithProfile adds to an entry already made,
// while Deleted starts from an empty one; two FailureRecords go through EntryOfRecord instead. As
// whole lines are compared, a field out of order, missing or too many fails its case.
ReportEntry Converted(const std::string& path, const std::string& icon) {
    ReportEntry entry;
    entry.path = path;
    entry.icon = icon;
    entry.ms = 12;
    entry.bytes = 3456;
    return entry;
}

// The icon is fixed as b.ico, and the time and size set by Converted stay, so a failed file's line
// still carries "ms":12 and "bytes":3456.
ReportEntry Failed(FailureReason reason, const std::string& path) {
    ReportEntry entry = Converted(path, "b.ico");
    entry.reason = &ReasonOf(reason);
    // Derived from the reason, not passed in: kCannotDecode gives "failed" here, while
    // kPictureGone gives "deleted" in the entry that Deleted makes.
    entry.status = StatusOf(*entry.reason);
    return entry;
}

ReportEntry WithProfile(ReportEntry entry, const char* profile) {
    entry.profile = profile;
    return entry;
}

// What --delete removed from OUT, or a dry run would.
ReportEntry Deleted(FailureReason reason, const std::string& path, bool planned) {
    // Icon, time and size keep their defaults, which is why the expected lines for deletions have
    // none of them; "planned" appears only when true.
    ReportEntry entry;
    entry.path = path;
    entry.reason = &ReasonOf(reason);
    entry.status = StatusOf(*entry.reason);
    entry.planned = planned;
    return entry;
}

TEST(FormatReportLine, OneObjectALineFieldsInOrderThoseWithoutAValueLeftOut) {
    const JapanesePicture& japanese = SampleJapanesePicture();
    const std::string japanesePath = Native(japanese.folder) + kPathSeparator + japanese.fileName;
    // A named string, as are upper and lower below: the c_str() pointers handed to the records
    // must stay valid until EntryOfRecord reads them in the table.
    const std::string link = Native("a/link");
    FailureRecord sameFolder;
    sameFolder.reason = FailureReason::kSameFolder;
    sameFolder.path = link.c_str();
    sameFolder.detail = "in/b";
    const std::string upper = Native("a/P.JPG");
    const std::string lower = Native("a/P.jpg");
    FailureRecord sameIcon;
    sameIcon.reason = FailureReason::kSameIcon;
    sameIcon.path = upper.c_str();
    sameIcon.detail = lower.c_str();
    // With this and the size set, the expected line ends in "bytes":3456; sameFolder sets neither,
    // and its line has no size.
    sameIcon.ofFile = true;
    sameIcon.sizeBytes = 3456;
    const struct {
        const char* label;
        ReportEntry entry;
        // Written without the line end, which the comparison adds. The profile's case needs the
        // R"x( delimiter because its text contains )" itself, which would close a plain raw string
        // early.
        std::string line;
    } kCases[] = {
        {"converted", Converted(Native("a/b.jpg"), Native("a/b.ico")),
         R"({"path":"a/b.jpg","icon":"a/b.ico","status":"converted","ms":12,"bytes":3456})"},
        {"failed", Failed(FailureReason::kCannotDecode, "b.jpg"),
         R"({"path":"b.jpg","icon":"b.ico","status":"failed","reason":"cannot decode","ms":12,"bytes":3456})"},
        {"a record of the walk, skipped", EntryOfRecord(sameFolder),
         R"({"path":"a/link","status":"skipped","reason":"same folder as","detail":"in/b"})"},
        {"a record of the walk, failed", EntryOfRecord(sameIcon),
         R"({"path":"a/P.JPG","status":"failed","reason":"same icon as","detail":"a/P.jpg","bytes":3456})"},
        {"converted with its profile left as stored", WithProfile(Converted("a.jpg", "a.ico"), "Adobe RGB (1998)"),
         R"x({"path":"a.jpg","icon":"a.ico","status":"converted","ms":12,"bytes":3456,"profile":"Adobe RGB (1998)"})x"},
        {"deleted", Deleted(FailureReason::kPictureGone, Native("a/old.ico"), false),
         R"({"path":"a/old.ico","status":"deleted","reason":"picture gone"})"},
        {"a dry run's", Deleted(FailureReason::kFolderGone, "a", true),
         R"({"path":"a","status":"deleted","reason":"folder gone","planned":true})"},
        {"control bytes and quotes escaped", Converted("a\nb\x1B\t\".jpg", "x.ico"),
         R"({"path":"a\nb\u001b\t\".jpg","icon":"x.ico","status":"converted","ms":12,"bytes":3456})"},
        {"Japanese names in UTF-8", Converted(japanesePath, "x.ico"),
         std::string(R"({"path":")") + kJapanesePictureUtf8 +
             R"(","icon":"x.ico","status":"converted","ms":12,"bytes":3456})"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FormatReportLine(c.entry), c.line + "\n");
    }
}

}  // namespace
