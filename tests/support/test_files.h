// Temporary folders and small files for tests, on the platform's separator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A new empty folder under the system's temporary folder; removed with its
// contents when the object goes.
struct TempFolder {
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string path;
};

// a and b joined with the platform's separator.
std::string Join(const std::string& a, const std::string& b);
// path written with '/' as the tests' cases write it, on the platform's separator.
std::string Native(std::string path);
// A relative folder of exactly bytes bytes (at least 1), "ddd.../ddd..." in
// parts of at most 100 bytes, so that every file system takes each name.
std::string LongRelativeFolder(size_t bytes);
std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
void MakeFolders(const std::string& path);
bool FileExists(const std::string& path);
// Names of the files directly in folder, sorted.
std::vector<std::string> ListNames(const std::string& folder);

// format with its one number filled in, as the run's texts are made.
std::string Format(const char* format, int value);

// A photo of samples/, by its path below samples/ written with '/'.
// A file of the source tree, by its path relative to the tree with '/'.
std::string SourcePath(const std::string& relative);
std::string SamplePath(const std::string& relative);
// That photo's bytes written to path.
void CopySample(const std::string& sample, const std::string& path);
