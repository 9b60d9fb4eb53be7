// The runner's threads and the memory budget: what their decodes kept goes
// back when they have no more files.
#include "cli/runner.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/memory.h"
#include "platform/memory_budget.h"
#include "tests/support/test_files.h"

namespace {

// One photo in IN, planned for a quiet run of one job into OUT.
struct OnePhotoRun {
    TempFolder folder;
    CliOptions options;
    ConversionJob job;
    CliPlan plan;
    CliReporter reporter;
    OnePhotoRun() {
        MakeFolders(Join(folder.path, "in"));
        CopySample("Storm.jpg", Join(Join(folder.path, "in"), "Storm.jpg"));
        options.quiet = true;
        options.jobs = 1;
        options.input = Join(folder.path, "in");
        options.output = Join(folder.path, "out");
        SetUpReporter(&reporter, true, false, false, false);
    }
    ~OnePhotoRun() {
        LimitRunThreads(SIZE_MAX);
        SetMemoryBudget(kDefaultMemoryBudgetBytes);
    }
};

// Without a thread to give, the test's own thread converts and goes on
// afterwards: memory it kept would stay counted while another run's decodes
// wait. (A thread of the run's own gives it back as it ends, whatever the
// runner does.)
TEST(RunPlan, CallingThreadGivesBackWhatItsDecodesKept) {
    OnePhotoRun run;
    ASSERT_TRUE(PlanRun(run.options, &run.job, &run.plan));
    ReturnKeptMemory();
    LimitRunThreads(0);
    RunPlan(run.plan, &run.job, run.options, &run.reporter);
    EXPECT_EQ(run.job.counts.converted, 1);
    EXPECT_EQ(ReservedMemory(), 0u);
    EXPECT_EQ(KeptMemory(), 0u);
}

// The option's budget is the run's; without it, the default under the
// task's memory limit for the threads the run starts.
TEST(RunPlan, RunsUnderTheMemoryBudgetOfItsOptions) {
    const struct {
        const char* label;
        size_t option;
        size_t budget;
    } kCases[] = {
        {"--memory-budget 3M", size_t{3} << 20, size_t{3} << 20},
        {"--memory-budget 5G", size_t{5} << 30, size_t{5} << 30},
        {"none", 0, BudgetUnderMemoryLimit(TaskMemoryLimit(), 1)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        OnePhotoRun run;
        run.options.memoryBudget = c.option;
        ASSERT_TRUE(PlanRun(run.options, &run.job, &run.plan));
        SetMemoryBudget(1);
        RunPlan(run.plan, &run.job, run.options, &run.reporter);
        EXPECT_EQ(run.job.counts.converted, 1);
        EXPECT_EQ(MemoryBudget(), c.budget);
    }
}

}  // namespace
