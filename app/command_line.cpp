#include "app/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace {

// A folder that does not fit would be cut into another folder's name: the
// box then starts empty instead.
void TakeFolder(const std::string& folder, ConversionJob* job) {
    if (folder.size() >= sizeof job->settings.inputRoot) return;
    CopyText(job->settings.inputRoot, sizeof job->settings.inputRoot, folder.c_str());
}

}  // namespace

void ReadCommandLine(int argc, const char* const* argv, ConversionJob* job) {
    if (argc < 2) return;
    const std::string first = argv[1];
    if (argc >= 3) {
        // A comma in the first of several arguments belongs to the folder.
        TakeFolder(first, job);
        job->settings.recurse = std::atoi(argv[2]);
        return;
    }
    const size_t comma = first.find(',');
    TakeFolder(first.substr(0, comma), job);
    if (comma != std::string::npos) job->settings.recurse = std::atoi(first.c_str() + comma + 1);
}
