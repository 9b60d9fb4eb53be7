#include "platform/posix/cgroup_limit.h"

#include "platform/memory_budget.h"

namespace {

// A hierarchy as /proc/self/cgroup names it ("ID:controllers:path"), where
// its root is mounted and which file of each level holds the limit.
struct LimitHierarchy {
    const char* controllers;  // "" is v2's single hierarchy
    const char* mount;
    const char* limitFile;
};
constexpr LimitHierarchy kLimitHierarchies[] = {
    {"", "/sys/fs/cgroup", "memory.max"},
    {"memory", "/sys/fs/cgroup/memory", "memory.limit_in_bytes"},
};

bool ListsController(const std::string& controllers, const char* wanted) {
    size_t start = 0;
    while (start <= controllers.size()) {
        size_t end = controllers.find(',', start);
        if (end == std::string::npos) end = controllers.size();
        if (controllers.compare(start, end - start, wanted) == 0) return true;
        start = end + 1;
    }
    return false;
}

const LimitHierarchy* HierarchyOf(const std::string& controllers) {
    if (controllers.empty()) return &kLimitHierarchies[0];
    for (const LimitHierarchy& hierarchy : kLimitHierarchies)
        if (hierarchy.controllers[0] != '\0' && ListsController(controllers, hierarchy.controllers)) return &hierarchy;
    return nullptr;
}

// The limit file of path and of every level above it, up to the root.
void AddLevels(const LimitHierarchy& hierarchy, std::string path, std::vector<std::string>* files) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    for (;;) {
        files->push_back(std::string(hierarchy.mount) + path + "/" + hierarchy.limitFile);
        if (path.empty()) return;
        path.erase(path.rfind('/'));
    }
}

}  // namespace

std::vector<std::string> MemoryLimitFiles(const std::string& procSelfCgroup) {
    std::vector<std::string> files;
    size_t start = 0;
    while (start < procSelfCgroup.size()) {
        size_t end = procSelfCgroup.find('\n', start);
        if (end == std::string::npos) end = procSelfCgroup.size();
        const std::string line = procSelfCgroup.substr(start, end - start);
        start = end + 1;
        // The path may hold colons itself: it is everything after the second.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos || line.compare(second + 1, 1, "/") != 0) continue;
        const LimitHierarchy* hierarchy = HierarchyOf(line.substr(first + 1, second - first - 1));
        if (hierarchy != nullptr) AddLevels(*hierarchy, line.substr(second + 1), &files);
    }
    return files;
}

uint64_t ParseMemoryLimit(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
    if (end == 0) return kNoMemoryLimit;
    uint64_t bytes = 0;
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return kNoMemoryLimit;  // "max", or not a limit file
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (bytes > (kNoMemoryLimit - digit) / 10) return kNoMemoryLimit;
        bytes = bytes * 10 + digit;
    }
    return bytes;
}
