// A run of the worker when GDI+ has not been started: one failure for the
// run, not one per file, and nothing written.
#include "batch/conversion_worker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "batch/conversion_job.h"
#include "convert/texts.h"
#include "platform/imaging.h"
#include "tests/support/status_recorder.h"
#include "tests/support/test_files.h"

namespace {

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
    job.recurse = 1;
    snprintf(job.inputRoot, sizeof job.inputRoot, "%s", in.c_str());
    snprintf(job.outputRoot, sizeof job.outputRoot, "%s", out.c_str());
    {
        const ImagingStopped stopped;
        EXPECT_FALSE(ImagingAvailable());
        job.busy.store(1);
        ConversionThread(&job);
    }
    EXPECT_TRUE(ImagingAvailable());

    EXPECT_EQ(TextsOfPart(&recorder, kStatusFailure), std::vector<std::string>{kReasonImagingUnavailable});
    EXPECT_EQ(job.failed, 1);
    EXPECT_EQ(job.processed, 0);
    EXPECT_FALSE(FileExists(out));
    char closing[kMaxPath];
    snprintf(closing, sizeof closing, kConvertedFormat, 0);
    EXPECT_EQ(TextsOfPart(&recorder, kStatusFilePart), (std::vector<std::string>{in, closing}));
    EXPECT_EQ(job.busy.load(), 0);
}

}  // namespace
