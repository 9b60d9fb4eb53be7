// The runner's threads and the memory budget: what their decodes kept goes
// back when they have no more files.
#include "cli/runner.h"

#include <gtest/gtest.h>

#include "platform/memory_budget.h"
#include "tests/support/test_files.h"

namespace {

// With one job the test's own thread converts, and goes on afterwards:
// memory it kept would stay counted while another run's decodes wait.
TEST(RunPlan, CallingThreadGivesBackWhatItsDecodesKept) {
    TempFolder folder;
    MakeFolders(Join(folder.path, "in"));
    CopySample("Storm.jpg", Join(Join(folder.path, "in"), "Storm.jpg"));
    CliOptions options;
    options.quiet = true;
    options.input = Join(folder.path, "in");
    options.output = Join(folder.path, "out");
    ConversionJob job;
    CliPlan plan;
    ASSERT_TRUE(PlanRun(options, &job, &plan));
    CliReporter reporter;
    SetUpReporter(&reporter, true, false, false, false);
    ReturnKeptMemory();
    options.jobs = 1;
    RunPlan(plan, &job, options, &reporter);
    EXPECT_EQ(job.counts.converted, 1);
    EXPECT_EQ(ReservedMemory(), 0u);
    EXPECT_EQ(KeptMemory(), 0u);
}

}  // namespace
