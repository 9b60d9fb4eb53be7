// The life of the main window: class, window and message loop.
#pragma once

#include "batch/conversion_job.h"

constexpr int kExitNoWindow = 1;

// Registers the window class, creates and shows the main window for job and
// runs the message loop until the window is gone; returns the quit message's
// code. Without a class or a window nothing could end a loop, so it returns
// kExitNoWindow at once instead. The class stays registered for shutdown to
// unregister.
int RunMainWindow(ConversionJob* job);
