// The window program's command line: nothing, a folder, "folder,n" or
// "folder n". The folder becomes the first entry of the input-folder box; the
// number is kept in the job's recurse, which every start sets to 1 again, so
// no run depends on it. No run starts from the command line.
#pragma once

#include "batch/conversion_job.h"

// Reads the arguments after the program's own path (argv[1] on) into job:
// inputRoot from the folder (left empty when the folder does not fit in a
// path buffer), recurse from the number as atoi reads it, when one is given.
void ReadCommandLine(int argc, const char* const* argv, ConversionJob* job);
