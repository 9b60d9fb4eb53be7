// Starts the imaging services once for the whole test run, as start-up does
// for the program (GDI+ in the window build).
#include <gtest/gtest.h>

#include "platform/imaging.h"

namespace {

struct ImagingEnvironment : ::testing::Environment {
    void SetUp() override { StartImaging(); }
    void TearDown() override { StopImaging(); }
};

// Registered before main runs; GoogleTest owns and deletes it.
::testing::Environment* const imagingEnvironment = ::testing::AddGlobalTestEnvironment(new ImagingEnvironment);

}  // namespace
