// The path functions on arbitrary names, with '/' and '\' anywhere: the
// input is split at zero bytes into a root, a folder and a file name, and
// every result must stay inside its buffer and keep its promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/folder_walker.h"
#include "convert/converter.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

// A path buffer's content must end inside the buffer.
void CheckFits(const char* path) { Check(std::memchr(path, '\0', kMaxPath) != nullptr); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string parts[3];
    size_t part = 0;
    for (size_t i = 0; i < size && part < 3; ++i) {
        if (data[i] == 0) ++part;
        else parts[part] += static_cast<char>(data[i]);
    }
    for (std::string& text : parts) text.resize(std::min(text.size(), 2 * kMaxPath));
    const char* root = parts[0].c_str();
    const char* folder = parts[1].c_str();
    const char* name = parts[2].c_str();

    char joined[kMaxPath];
    if (JoinPath(joined, root, folder)) {
        Check(std::strlen(joined) >= std::strlen(root) || *root == '\0');
    } else {
        Check(joined[0] == '\0');
    }
    CheckFits(joined);
    char appended[kMaxPath] = {};
    if (parts[0].size() < kMaxPath) std::memcpy(appended, root, parts[0].size() + 1);
    const std::string before = appended;
    if (!AppendPath(appended, name)) Check(before == appended);
    CheckFits(appended);
    if (AddTrailingSeparator(appended)) Check(appended[0] == '\0' || appended[std::strlen(appended) - 1] == kPathSeparator);
    RemoveTrailingSeparator(appended);
    CheckFits(appended);
    char renamed[kMaxPath] = {};
    std::memcpy(renamed, appended, std::strlen(appended) + 1);
    if (RenameExtension(renamed, ".ico")) Check(HasExtension(renamed, ".ico"));
    CheckFits(renamed);
    const char* fileName = FileNameOf(renamed);
    Check(fileName >= renamed && fileName <= renamed + std::strlen(renamed));
    RemoveFileSpec(renamed);
    CheckFits(renamed);

    ConversionJob job;
    if (parts[0].size() < kMaxPath && parts[1].size() < kMaxPath) {
        std::memcpy(job.settings.inputRoot, root, parts[0].size() + 1);
        std::memcpy(job.settings.outputRoot, folder, parts[1].size() + 1);
        IconPaths paths;
        if (BuildIconPaths(&job, "", name, &paths)) Check(HasExtension(paths.outputPath, ".ico"));
        CheckFits(paths.outputPath);
        CheckFits(paths.inputPath);
    }

    // A quoted name holds no control byte and no line end, and needs no more
    // quoting: no C1 control, no byte that is no character.
    const std::string quoted = QuotedForLine(name);
    for (const char c : quoted) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    Check(QuotedForLine(quoted.c_str()) == quoted);
    return 0;
}
