// Running part of a test in a forked child, for what must not touch the test
// process itself: another user, a lower limit on open files.
#pragma once

#include <functional>
#include <string>

struct ChildOutcome {
    bool exitedCleanly = false;  // body ran and its text was handed back whole
    std::string text;            // what body returned
};

// Runs body in a forked child and hands back the text it returns.
ChildOutcome RunInChild(const std::function<std::string()>& body);
