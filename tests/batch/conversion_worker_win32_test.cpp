// The worker on the Win32 backend: the rows of hostile trees that only
// Windows has (double-byte names whose second byte is a backslash's, output
// folders near the 259-byte limit), and a run without GDI+.
#include "batch/conversion_worker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "batch/conversion_job.h"
#include "convert/texts.h"
#include "platform/imaging.h"
#include "platform/paths.h"
#include "tests/support/status_recorder.h"
#include "tests/support/test_files.h"

namespace {

const std::string kHyou = "\x95\x5C";                       // a kanji whose second byte is 0x5C
const std::string kHyouji = kHyou + "\x8E\xA6";              // "display"
const std::string kSofuto = "\x83\x5C\x83\x74\x83\x67";  // "software", first second byte 0x5C too

// Every entry below folder, files and folders (with a trailing backslash),
// hidden ones too, relative and sorted; in ANSI, as the program names them.
void ListTree(const std::string& folder, const std::string& relative, std::vector<std::string>* entries) {
    FolderEntry entry;
    FolderListing listing = OpenFolderListing(Join(folder, "*.*").c_str(), &entry);
    for (bool more = listing.handle != nullptr; more; more = NextFolderEntry(listing, &entry)) {
        const std::string name = entry.name;
        if (name == "." || name == "..") continue;
        const std::string path = relative.empty() ? name : Join(relative, name);
        if ((entry.attributes & kAttributeFolder) == 0) {
            entries->push_back(path);
            continue;
        }
        entries->push_back(path + "\\");
        ListTree(Join(folder, name), path, entries);
    }
    CloseFolderListing(&listing);
}
std::vector<std::string> TreeOf(const std::string& folder) {
    std::vector<std::string> entries;
    ListTree(folder, "", &entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// base, then each of parts below it, made with the ANSI call: the standard
// library would read CP932 names as UTF-8. The path of the last.
std::string MakeAnsiFolders(const std::string& base, const std::vector<std::string>& parts) {
    std::string folder = base;
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const std::string& part : parts) {
        folder = Join(folder, part);
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    return folder;
}

// An input tree and the output root of a run, made by each case.
// Failure lines cut behind "GDI+ status": which status GDI+ gives a file
// that is no picture is its own (Wine's differs from Windows').
std::vector<std::string> LinesUpToStatus(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        const size_t status = line.find("GDI+ status");
        if (status != std::string::npos) line.resize(status + std::string("GDI+ status").size());
    }
    return lines;
}

struct TreeRun {
    TempFolder temp;
    std::string in = Join(temp.path, "in");
    std::string out;  // set by the case
    // An output root of exactly bytes bytes below the temporary folder.
    std::string OutputRootOf(size_t bytes) const {
        return Join(temp.path, "o" + std::string(bytes - temp.path.size() - 2, 'x'));
    }
};

TEST(Win32ConversionThread, HostileTreesOfWindowsAreConvertedOrReported) {
    struct Case {
        const char* label;
        std::function<void(TreeRun*)> make;  // fills in, sets out, may put files there
        std::vector<std::string> tree;       // what out holds afterwards
        std::vector<std::string> failures;   // '@' stands for in, '#' for out
    };
    const std::string icon = kHyou + ".ico";
    const Case cases[] = {
        {"folders and a picture whose names hold 0x5C as a second byte",
         [](TreeRun* run) {
             run->out = Join(run->temp.path, "out");
             CopySample("Storm.jpg", Join(MakeAnsiFolders(run->in, {kHyouji, kSofuto}), kHyou + ".jpg"));
         },
         {kHyouji + "\\", Join(kHyouji, kSofuto) + "\\", Join(Join(kHyouji, kSofuto), icon)},
         {}},
        {"a broken picture of such a name keeps the icon already there",
         [&icon](TreeRun* run) {
             run->out = Join(run->temp.path, "out");
             WriteText(Join(MakeAnsiFolders(run->in, {kSofuto}), kHyou + ".jpg"), "not a picture");
             WriteText(Join(MakeAnsiFolders(run->out, {kSofuto}), icon), "an earlier icon");
         },
         {kSofuto + "\\", Join(kSofuto, icon)},
         {Join(Join("@", kSofuto), kHyou + ".jpg") + ": " + ReasonOf(FailureReason::kCannotDecode).english +
          ": GDI+ status"}},
        {"an output folder of 250 bytes, beyond the temporary names of the system",
         [](TreeRun* run) {
             run->out = run->OutputRootOf(248);
             MakeFolders(Join(run->in, "s"));
             CopySample("Storm.jpg", Join(Join(run->in, "s"), "a.jpg"));
         },
         {"s\\", "s\\a.ico"},
         {}},
        {"an icon of exactly 259 bytes with a double-byte name",
         [](TreeRun* run) {
             run->out = run->OutputRootOf(259 - 1 - 6);
             MakeFolders(run->in);
             CopySample("Storm.jpg", Join(run->in, kHyou + ".jpg"));
         },
         {icon},
         {}},
        // Named by the path that did not fit.
        {"an icon one byte over the limit",
         [](TreeRun* run) {
             run->out = run->OutputRootOf(260 - 1 - 6);
             MakeFolders(run->in);
             CopySample("Storm.jpg", Join(run->in, kHyou + ".jpg"));
         },
         {},
         {Join("#", icon) + ": " + ReasonOf(FailureReason::kPathTooLong).english + ": the icon's path"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TreeRun run;
        c.make(&run);
        const std::vector<uint8_t> before = ReadWholeFile(Join(Join(run.out, kSofuto), icon));
        ConversionJob job;
        StatusRecorder recorder;
        RecordStatusInto(&job, &recorder);
        job.settings.recurse = 1;
        job.settings.crop = 1;
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", run.in.c_str());
        snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", run.out.c_str());
        ConversionThread(&job);

        std::vector<std::string> failures;
        for (const std::string& failure : c.failures) {
            failures.push_back((failure[0] == '#' ? run.out : run.in) + failure.substr(1));
        }
        EXPECT_EQ(LinesUpToStatus(FailureLinesOf(&recorder)), failures);
        EXPECT_EQ(TreeOf(run.out), c.tree);  // no stray folder, no temporary file
        for (const std::string& entry : c.tree) {
            if (entry.back() == '\\' || !failures.empty()) continue;
            EXPECT_EQ(ReadWholeFile(Join(run.out, entry)).size(), 325638u) << entry;
        }
        if (!before.empty()) {
            EXPECT_EQ(ReadWholeFile(Join(Join(run.out, kSofuto), icon)), before);
        }
    }
}

// Stops the imaging services for one test and starts them again after it,
// whatever the test's outcome.
struct ImagingStopped {
    ImagingStopped() { StopImaging(); }
    ~ImagingStopped() { StartImaging(); }
};

TEST(Win32ConversionThread, WithoutImagingTheRunSaysSoOnceAndConvertsNothing) {
    TempFolder temp;
    const std::string in = Join(temp.path, "in");
    const std::string out = Join(temp.path, "out");
    MakeFolders(in);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) CopySample("Storm.jpg", Join(in, name));
    ConversionJob job;
    StatusRecorder recorder;
    RecordStatusInto(&job, &recorder);
    job.settings.recurse = 1;
    snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", in.c_str());
    snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", out.c_str());
    {
        const ImagingStopped stopped;
        EXPECT_FALSE(ImagingAvailable());
        job.busy.store(1);
        ConversionThread(&job);
    }
    EXPECT_TRUE(ImagingAvailable());

    EXPECT_EQ(FailureLinesOf(&recorder), std::vector<std::string>{ReasonOf(FailureReason::kImagingUnavailable).english});
    EXPECT_EQ(job.counts.failed, 1);
    EXPECT_EQ(job.processed, 0);
    EXPECT_FALSE(FileExists(out));
    char closing[kMaxPath];
    FormatClosingText(&job, closing, sizeof closing);  // no file handled, one failure
    EXPECT_EQ(TextsOfPart(&recorder, kStatusFilePart), (std::vector<std::string>{in, closing}));
    EXPECT_EQ(job.busy.load(), 0);
}

}  // namespace
