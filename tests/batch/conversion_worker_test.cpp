#include "batch/conversion_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "batch/conversion_job.h"
#include "convert/texts.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "tests/support/status_recorder.h"
#include "tests/support/test_files.h"

namespace {

// Starts the worker as the start command does and waits for busy to clear.
void RunWorker(ConversionJob* job) {
    // Set before the thread exists: were it still 0 when the loop below first looks, the wait
    // would end at once and the test would read the job while the worker runs.
    job->busy.store(1);
    // A failed ASSERT returns from this helper only; the calling test still goes on to its own
    // checks.
    ASSERT_TRUE(StartDetachedThread(ConversionThread, job));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Ends on whichever comes first, busy cleared or two minutes gone; the check after the loop
    // tells the two apart.
    while (job->busy.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(job->busy.load(), 0) << "the worker never cleared busy";
}

// A job wired to a recorder, with an input folder that exists and an output root that doesn't.
// Member order matters: in and out are built from temp.path, so temp has to be declared, and thus
// initialised, before them.
struct WorkerFixture {
    TempFolder temp;
    std::string in = Join(temp.path, "in");
    std::string out = Join(Join(Join(temp.path, "out"), "deep"), "er");  // parents missing too
    ConversionJob job;
    StatusRecorder recorder;
    WorkerFixture() {
        MakeFolders(in);
        // These tests bypass BeginRun, which otherwise sets recurse to 1 itself, so the fixture
        // has to do it.
        job.settings.recurse = 1;
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", in.c_str());
        snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", out.c_str());
        RecordStatusInto(&job, &recorder);
    }
};

TEST(ConversionThread, EmptyTreeShowsRootThenCountAndCreatesTheOutputRoot) {
    WorkerFixture f;
    RunWorker(&f.job);
    // With no file to convert, the file part gets just two texts: the input root at the start and
    // the closing count of 0.
    EXPECT_EQ(TextsOfPart(&f.recorder, kStatusFilePart), (std::vector<std::string>{f.in, Format(kConvertedFormat, 0)}));
    EXPECT_EQ(TextsOfPart(&f.recorder, kStatusWorkerPart),
              (std::vector<std::string>{Format(kWorkerFormat, 1), Format(kWorkerFormat, 0)}));
    EXPECT_TRUE(FileExists(f.out));
    EXPECT_EQ(activeWorkers.load(), 0);
}

TEST(ConversionThread, LearnsWhetherTheOutputFoldsLetterCaseAndLeavesNoProbeBehind) {
    WorkerFixture f;
    // The window build's file systems fold; the one holding the tests' folders here may not.
    const uint8_t folds = FolderFoldsCase(f.temp.path.c_str()) ? 1 : 0;
    // Starts from the wrong answer, so that a match afterwards can only come from the worker:
    // where the folder folds case (1) the setting begins as 0, and the other way round.
    f.job.settings.foldsCase = folds ? 0 : 1;
    RunWorker(&f.job);
    EXPECT_EQ(f.job.settings.foldsCase, folds);
    // The input tree is empty, so whatever lay in the output root now would be a leftover of the
    // worker's own.
    EXPECT_TRUE(ListNames(f.out).empty());
}

TEST(ConversionThread, TwoFilesShowOneTextEachInWalkOrder) {
    WorkerFixture f;
    MakeFolders(Join(f.in, "sub"));
    CopySample("Storm.jpg", Join(Join(f.in, "sub"), "first.jpg"));
    CopySample("Storm.jpg", Join(f.in, "second.jpg"));
    RunWorker(&f.job);
    const std::vector<std::string> texts = TextsOfPart(&f.recorder, kStatusFilePart);
    // Four texts: the input root, one for each of the two files, and the closing count. The texts
    // below are indexed, hence an ASSERT that stops the test on any other number.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], f.in);
    // The subfolder's file comes before the one lying directly in the root.
    EXPECT_NE(texts[1].find(Join(Join(f.in, "sub"), "first.jpg")), std::string::npos);
    // rfind with position 0 matches only at the start, so this is a prefix test. The first file's
    // own text already counts that file: it opens with 1, not 0.
    EXPECT_EQ(texts[1].rfind(Format(kConvertedFormat, 1) + " out=", 0), 0u);
    EXPECT_NE(texts[2].find(Join(f.in, "second.jpg")), std::string::npos);
    EXPECT_EQ(texts[3], Format(kConvertedFormat, 2));
    EXPECT_EQ(ReadWholeFile(Join(Join(f.out, "sub"), "first.ico")).size(), 325638u);
    EXPECT_EQ(ReadWholeFile(Join(f.out, "second.ico")).size(), 325638u);
}

TEST(ConversionThread, StopFinishesTheFileUnderWayAndNothingMore) {
    WorkerFixture f;
    for (const char* folder : {"a", "b"}) {
        MakeFolders(Join(f.in, folder));
        CopySample("Storm.jpg", Join(Join(f.in, folder), "one.jpg"));
    }
    CopySample("Storm.jpg", Join(f.in, "root.jpg"));
    // Asks for a stop while the first file is under way, as the stop button would.
    f.recorder.onText = [&f](int part, const char* text) {
        // Matches the text of a file, which holds " out=", but not the root's text or the closing
        // one. It comes before the file is finished, so the stop falls in the middle of the first
        // conversion.
        if (part == kStatusFilePart && std::string(text).find(" out=") != std::string::npos) f.job.cancel.store(1);
    };

    RunWorker(&f.job);

    EXPECT_EQ(f.job.processed, 1);
    EXPECT_EQ(FailureLinesOf(&f.recorder), std::vector<std::string>{});
    EXPECT_EQ(TextsOfPart(&f.recorder, kStatusFilePart).back(), Format(kConvertedFormat, 1) + kStoppedText);
    // Counts the icons instead of naming the one expected, so the test doesn't depend on which of
    // the three pictures the walk reaches first. The size check shows that the stop didn't cut
    // that icon short.
    int icons = 0;
    for (const char* icon : {"a/one.ico", "b/one.ico", "root.ico"}) {
        const std::string path = Join(f.out, Native(icon));
        if (FileExists(path)) {
            ++icons;
            EXPECT_EQ(ReadWholeFile(path).size(), 325638u);
        }
    }
    EXPECT_EQ(icons, 1);
    EXPECT_EQ(activeWorkers.load(), 0);
}

TEST(ConversionThread, BusyStaysSetUntilAfterTheClosingTexts) {
    WorkerFixture f;
    CopySample("Storm.jpg", Join(f.in, "root.jpg"));
    // Notes, with every text, whether the job was still busy when it came.
    std::vector<int> busyAtText;  // written on the worker only
    // The vector has no lock: the worker appends to it, and the test reads it only after RunWorker
    // has seen busy cleared.
    f.recorder.onText = [&f, &busyAtText](int, const char*) { busyAtText.push_back(f.job.busy.load()); };
    RunWorker(&f.job);
    // Root, the file, the count, and both worker texts: all while busy.
    EXPECT_EQ(busyAtText, std::vector<int>(5, 1));
}

TEST(ConversionThread, StopBeforeTheStartConvertsNothingAndCreatesNothing) {
    WorkerFixture f;
    CopySample("Storm.jpg", Join(f.in, "root.jpg"));
    f.job.cancel.store(1);
    RunWorker(&f.job);
    // A stop set beforehand is noticed before the output root is made; the root's text and the
    // closing text still come.
    EXPECT_FALSE(FileExists(f.out));
    EXPECT_EQ(TextsOfPart(&f.recorder, kStatusFilePart),
              (std::vector<std::string>{f.in, Format(kConvertedFormat, 0) + kStoppedText}));
}

TEST(ConversionThread, MissingInputFolderIsAFailureOfThatFolderAndTheOutputRootIsMadeAllTheSame) {
    WorkerFixture f;
    const std::string missing = Join(f.in, "gone");
    snprintf(f.job.settings.inputRoot, sizeof f.job.settings.inputRoot, "%s", missing.c_str());
    RunWorker(&f.job);
    EXPECT_EQ(f.job.counts.failed, 1);
    EXPECT_EQ(FailureLinesOf(&f.recorder),
              std::vector<std::string>{missing + ": " + ReasonOf(FailureReason::kCannotOpenFolder).english});
    EXPECT_EQ(TextsOfPart(&f.recorder, kStatusFilePart).back(), Format(kConvertedFormat, 0) + Format(kFailedFormat, 1));
    EXPECT_TRUE(FileExists(f.out));
}

TEST(ConversionThread, ClosingTextCountsTheFailuresBehindTheFiles) {
    WorkerFixture f;
    CopySample("Storm.jpg", Join(f.in, "good.jpg"));
    WriteText(Join(f.in, "broken.jpg"), "not a picture");
    RunWorker(&f.job);
    const std::vector<std::string> texts = TextsOfPart(&f.recorder, kStatusFilePart);
    ASSERT_FALSE(texts.empty());
    // The first number counts files handled, not files that succeeded: one good and one broken
    // picture give 2 converted and 1 failed.
    EXPECT_EQ(texts.back(), Format(kConvertedFormat, 2) + Format(kFailedFormat, 1));
}

// An output root that is a file takes no icon: one failure for it, and no
// picture decoded to fail alike.
TEST(ConversionThread, OutputRootThatCannotTakeAnIcon_OneFailureForItNoPictureTried) {
    WorkerFixture f;
    CopySample("Storm.jpg", Join(f.in, "a.jpg"));
    CopySample("Storm.jpg", Join(f.in, "b.jpg"));
    const std::string file = Join(f.temp.path, "a-file");
    WriteText(file, "no folder");
    snprintf(f.job.settings.outputRoot, sizeof f.job.settings.outputRoot, "%s", file.c_str());
    RunWorker(&f.job);
    EXPECT_EQ(f.job.counts.failed, 1);
    EXPECT_EQ(f.job.processed, 0);
    const std::vector<std::string> lines = FailureLinesOf(&f.recorder);
    ASSERT_EQ(lines.size(), 1u);
    // Compares the beginning only, since the detail behind the second colon is left open; the
    // whole line is printed if the check fails.
    EXPECT_EQ(lines[0].rfind(file + ": " + ReasonOf(FailureReason::kCannotWrite).english + ": ", 0), 0u) << lines[0];
    EXPECT_EQ(TextsOfPart(&f.recorder, kStatusFilePart).back(), Format(kConvertedFormat, 0) + Format(kFailedFormat, 1));
}

// One row: the job's figures and the closing text they must give. stopped is turned into the job's
// cancel flag.
struct ClosingCase {
    int32_t processed;
    int32_t failed;
    bool stopped;
    std::string text;
};

TEST(FormatClosingText, TheCountAloneForACleanWholeRunTheFailuresAndTheStopBehindIt) {
    // The parts keep a fixed order, count, failures, stop, and the last two appear only when they
    // apply: 8 files, 2 failures and a stop give all three, 3 files without either give the count
    // alone.
    const ClosingCase kCases[] = {
        {0, 0, false, Format(kConvertedFormat, 0)},
        {3, 0, false, Format(kConvertedFormat, 3)},
        {3, 1, false, Format(kConvertedFormat, 3) + Format(kFailedFormat, 1)},
        {12, 12, false, Format(kConvertedFormat, 12) + Format(kFailedFormat, 12)},
        {8, 0, true, Format(kConvertedFormat, 8) + kStoppedText},
        {8, 2, true, Format(kConvertedFormat, 8) + Format(kFailedFormat, 2) + kStoppedText},
    };
    for (const ClosingCase& c : kCases) {
        ConversionJob job;
        job.processed = c.processed;
        job.counts.failed = c.failed;
        job.cancel.store(c.stopped ? 1 : 0);
        char text[kMaxPath];
        FormatClosingText(&job, text, sizeof text);
        EXPECT_EQ(text, c.text) << c.processed << " " << c.failed << " " << c.stopped;
    }
}

// What the run looked like when the worker would have been started.
struct StartSeen {
    // The numbers begin at -1, which no reset produces, so a starter that was never called can't
    // pass for one that saw zeros.
    int32_t processed = -1;
    RunCounts counts{-1, -1, -1, -1};
    int32_t recurse = -1;
    int busy = -1;
    int cancel = -1;
    bool started = false;
    bool began = false;  // the observer had heard that the run began
};
// Kept at namespace scope because the starters are plain functions, whose one argument is the job
// itself. The test resets these for every row.
StartSeen seen;
ConversionJob* seenJob = nullptr;
bool heardBegan = false;

void HearRunBegan(void*) { heardBegan = true; }

// Stands in for the real starter: checks that it was handed the worker's routine and the job,
// takes a snapshot of the job at that moment, and returns starts as the outcome. No thread runs,
// so nothing changes the job behind BeginRun's back.
bool RecordStart(ThreadRoutine routine, void* argument, bool starts) {
    EXPECT_EQ(routine, &ConversionThread);
    EXPECT_EQ(argument, seenJob);
    seen = {seenJob->processed, seenJob->counts, seenJob->settings.recurse, seenJob->busy.load(), seenJob->cancel.load(), true,
            heardBegan};
    return starts;
}
bool StartsThread(ThreadRoutine routine, void* argument) { return RecordStart(routine, argument, true); }
bool CannotStartThread(ThreadRoutine routine, void* argument) { return RecordStart(routine, argument, false); }

// One row: the two roots, the starter to use, and what BeginRun must return, call and report.
struct BeginCase {
    const char* label;
    const char* inputRoot;
    const char* outputRoot;
    ThreadStarter start;
    bool begins;        // result, and busy afterwards
    bool reachesStart;  // the starter was called
    std::vector<std::string> failures;
};

TEST(BeginRun, ResetsTheRunBeforeTheStartAndUndoesBusyWhenNoThreadStarts) {
    const BeginCase kCases[] = {
        {"both roots", "in", "out", StartsThread, true, true, {}},
        {"no input root", "", "out", StartsThread, false, false, {}},
        {"no output root", "in", "", StartsThread, false, false, {}},
        {"no thread", "in", "out", CannotStartThread, false, true, {ReasonOf(FailureReason::kNoWorker).english}},
    };
    for (const BeginCase& c : kCases) {
        SCOPED_TRACE(c.label);
        ConversionJob job;
        StatusRecorder recorder;
        RecordStatusInto(&job, &recorder);
        job.observer.runBegan = HearRunBegan;
        heardBegan = false;
        snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", c.inputRoot);
        snprintf(job.settings.outputRoot, sizeof job.settings.outputRoot, "%s", c.outputRoot);
        // Figures of a supposed earlier run, none of them the value a new run begins with, so a
        // field that BeginRun forgets to reset shows up in the snapshot.
        job.processed = 4;
        job.counts = RunCounts{1, 2, 3, 4};
        job.settings.recurse = 0;
        job.cancel.store(1);
        seen = StartSeen{};
        seenJob = &job;

        EXPECT_EQ(BeginRun(&job, c.start), c.begins);
        // Busy must follow the result: left at 1 after a failed start, it would never be cleared,
        // as no worker is there to do it.
        EXPECT_EQ(job.busy.load(), c.begins ? 1 : 0);
        EXPECT_EQ(seen.started, c.reachesStart);
        // Heard before the start, so that the starter's failure is the new run's.
        EXPECT_EQ(heardBegan, c.reachesStart);
        EXPECT_EQ(seen.began, c.reachesStart);
        if (c.reachesStart) {
            EXPECT_EQ(seen.processed, 0);
            // Every count of the last run, the abandoned decodes among them.
            for (const int32_t count : {seen.counts.converted, seen.counts.failed, seen.counts.skipped,
                                        seen.counts.abandoned}) {
                EXPECT_EQ(count, 0);
            }
            EXPECT_EQ(seen.recurse, 1);
            EXPECT_EQ(seen.busy, 1);
            EXPECT_EQ(seen.cancel, 0);
        } else {
            // No run: the last run's figures stay as they were.
            EXPECT_EQ(job.processed, 4);
            EXPECT_EQ(job.counts.abandoned, 4);
            EXPECT_EQ(job.cancel.load(), 1);
        }
        EXPECT_EQ(FailureLinesOf(&recorder), c.failures);
        // Three outcomes: a started run has 0 failures; a thread that could not start leaves 1,
        // counted after the reset; a missing root leaves the 2 of the earlier run untouched.
        EXPECT_EQ(job.counts.failed, c.failures.empty() ? (c.reachesStart ? 0 : 2) : 1);
    }
}

TEST(MakeOutputRoot, CreatesParentsAndDropsTheTrailingSeparator) {
    TempFolder temp;
    const std::string root = Join(Join(temp.path, "x"), "y");
    char outputRoot[kMaxPath];
    // Ends the path with a separator, which MakeOutputRoot has to remove from this very buffer;
    // the folder above the last one doesn't exist yet either.
    snprintf(outputRoot, sizeof outputRoot, "%s%c", root.c_str(), kPathSeparator);
    MakeOutputRoot(outputRoot);
    EXPECT_EQ(std::string(outputRoot), root);
    EXPECT_TRUE(FileExists(root));
}

}  // namespace
