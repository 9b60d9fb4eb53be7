// Running the built tilemint-cli as a child process from the tests, in a
// temporary tree of its own, and reading what it left behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace cli_child {

namespace fs = std::filesystem;

struct CliResult {
    int exitCode = -1;
    std::string out;  // stdout: progress and summary
    std::string err;  // stderr: errors only
};

inline std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A new, empty folder for the running test alone: tests run side by side,
// and under Wine a file that a run's output went to may stay locked (by the
// desktop process that the first drawing program starts), so no name is
// used twice.
inline fs::path FreshTree() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("tilemint-cli-") + test->test_suite_name() + "-" + test->name();
    name += "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const fs::path root = fs::temp_directory_path() / name;
    fs::create_directories(root);
    return root;
}

// What a test leaves behind; a locked file stays.
inline void RemoveTree(const fs::path& root) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// A photo of samples/ copied to dest, its folders made.
inline void CopySample(const char* sample, const fs::path& dest) {
    fs::create_directories(dest.parent_path());
    fs::copy_file(fs::path(TILEMINT_SOURCE_DIR) / "samples" / sample, dest, fs::copy_options::overwrite_existing);
}

inline std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

#ifdef _WIN32
// cmd /c drops the outermost pair of quotes of its line; system() gives the
// exit code itself.
inline std::string ShellLine(const std::string& command) { return "\"" + command + "\""; }
inline int ExitCodeOf(int status) { return status; }
const char kNullDevice[] = "NUL";
#else
inline std::string ShellLine(const std::string& command) { return command; }
inline int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
const char kNullDevice[] = "/dev/null";
// A prefix that runs the command line as an ordinary user: root could read
// and write every folder of the tree.
inline std::string AsOrdinaryUser() {
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}
#endif

// Text output with Windows line ends read as '\n' alone.
inline std::string ReadLines(const fs::path& path) {
    std::string text = ReadText(path);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Runs tilemint-cli with arguments (already quoted where needed), its output
// caught in files of their own inside root; prefix (a command that runs it,
// such as one that changes the user) goes in front of it.
inline CliResult RunCliWithPrefix(const fs::path& root, const std::string& prefix, const std::string& arguments) {
    static int runs = 0;
    const std::string run = std::to_string(++runs);
    const fs::path cli = fs::path(TILEMINT_CLI_PATH).make_preferred();
    const fs::path out = root / ("stdout" + run + ".txt");
    const fs::path err = root / ("stderr" + run + ".txt");
    const std::string command = prefix + Quoted(cli) + " " + arguments + " > " + Quoted(out) + " 2> " + Quoted(err);
    CliResult result;
    result.exitCode = ExitCodeOf(std::system(ShellLine(command).c_str()));
    result.out = ReadLines(out);
    result.err = ReadLines(err);
    return result;
}

inline CliResult RunCli(const fs::path& root, const std::string& arguments) {
    return RunCliWithPrefix(root, "", arguments);
}

// This program's icon of a sample, made once in root and copied to each
// place, its folders made.
inline void PlaceOwnIcons(const fs::path& root, const std::vector<fs::path>& places) {
    const fs::path icon = root / "own.ico";
    if (!fs::exists(icon)) {
        CopySample("Storm.jpg", root / "own.jpg");
        const CliResult made = RunCli(root, "--quiet " + Quoted(root / "own.jpg") + " " + Quoted(icon));
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    for (const fs::path& place : places) {
        fs::create_directories(place.parent_path());
        fs::copy_file(icon, place, fs::copy_options::overwrite_existing);
    }
}

// Every file below folder, by its relative path with '/', and its bytes.
inline std::map<std::string, std::string> ReadTree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        files[fs::relative(entry.path(), folder).generic_string()] = ReadText(entry.path());
    }
    return files;
}

// How many times part stands in text.
inline size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

inline std::vector<std::string> NamesOf(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.first);
    return names;
}

// Every line of the report parsed, by its "path"; a line that does not parse
// fails the test. The report must end with a whole line.
inline std::map<std::string, nlohmann::json> ReadReport(const fs::path& report) {
    const std::string text = ReadText(report);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "a line cut short";
    std::map<std::string, nlohmann::json> objects;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object()) << line;
        if (!object.is_object()) continue;
        EXPECT_TRUE(objects.emplace(object.value("path", ""), object).second) << "twice: " << line;
    }
    return objects;
}

}  // namespace cli_child
