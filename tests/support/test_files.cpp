/*
 * Gives tests a private folder on disk and small helpers to fill it, list it and read it back.
 * Paths are built as strings with the platform's separator; '/' in a sample or source path is
 * turned by Native on the way. Files are read and written in binary, so bytes come back as they
 * went in.
 */
#include "tests/support/test_files.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {
std::atomic<int> folderCounter{0};
}

TempFolder::TempFolder() {
    for (;;) {
        const fs::path candidate = fs::temp_directory_path() /
                                   ("tilemint-test-" + std::to_string(std::rand()) + "-" +
                                    std::to_string(folderCounter.fetch_add(1)));
        std::error_code error;
        // False also for a folder that already exists, so a name in use leads to another round
        // with the next counter value, and two objects never share a folder.
        if (fs::create_directory(candidate, error)) {
            path = candidate.string();
            return;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code error;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    fs::remove_all(path, error);
}

std::string Join(const std::string& a, const std::string& b) {
    return a + kPathSeparator + b;
}

std::string Format(const char* format, int value) {
    char text[kMaxPath];
    snprintf(text, sizeof text, format, value);
    return text;
}

std::string Native(std::string path) {
    std::replace(path.begin(), path.end(), '/', kPathSeparator);
    return path;
}

std::string LongRelativeFolder(size_t bytes) {
    constexpr size_t kPartBytes = 100;
    std::string folder;
    while (folder.size() + 1 + kPartBytes < bytes) folder += std::string(kPartBytes, 'd') + kPathSeparator;
    // The last part takes what is left; at least one byte, since a part and
    // its separator took kPartBytes + 1 at most.
    return folder + std::string(bytes - folder.size(), 'd');
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

void MakeFolders(const std::string& path) {
    fs::create_directories(path);
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::vector<std::string> ListNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives the end iterator at once, hence an empty list.
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets a test compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string SourcePath(const std::string& relative) {
    return Native(std::string(TILEMINT_SOURCE_DIR) + kPathSeparator + relative);
}

std::string SamplePath(const std::string& relative) { return SourcePath("samples/" + relative); }

void CopySample(const std::string& sample, const std::string& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(SamplePath(sample));
    WriteText(path, std::string(bytes.begin(), bytes.end()));
}
