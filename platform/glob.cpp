#include "platform/glob.h"

namespace {

// The set at pattern (just behind its '['), matched against c. Where the
// set ends, or nullptr when it has no closing ']': the '[' is then an
// ordinary character.
const char* MatchSet(const char* pattern, char c, bool* matched) {
    const bool negated = *pattern == '!' || *pattern == '^';
    if (negated) ++pattern;
    bool found = false;
    // A ']' right after the opening (or its '!') is one of the set.
    for (bool first = true; first || *pattern != ']'; first = false) {
        if (*pattern == '\0') return nullptr;
        char low = *pattern++;
        if (low == '\\' && *pattern != '\0') low = *pattern++;
        char high = low;
        if (*pattern == '-' && pattern[1] != ']' && pattern[1] != '\0') {
            high = pattern[1];
            pattern += 2;
            if (high == '\\' && *pattern != '\0') high = *pattern++;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (static_cast<unsigned char>(low) <= byte && byte <= static_cast<unsigned char>(high)) found = true;
    }
    // A set never matches the separator, as '*' and '?' do not.
    *matched = c != '/' && found != negated;
    return pattern + 1;
}

// The one element of pattern that is not a '*' ('?', a set, a character)
// matched against c; where the next element starts.
const char* MatchOne(const char* pattern, char c, bool* matched) {
    *matched = false;
    if (*pattern == '\0') return pattern;
    if (*pattern == '?') {
        *matched = c != '/';
        return pattern + 1;
    }
    if (*pattern == '[') {
        const char* end = MatchSet(pattern + 1, c, matched);
        if (end != nullptr) return end;
    }
    const char* next = pattern + 1;
    char literal = *pattern;
    if (literal == '\\' && *next != '\0') literal = *next++;
    *matched = literal == c;
    return next;
}

}  // namespace

bool MatchesGlob(const char* pattern, const char* text) {
    // Where the last '*' stood and the text it had taken up to: on a
    // mismatch it takes one character more, never a '/'. An earlier '*' is
    // not tried again: the '/' between them fixes where its part ends. So a
    // match takes at most pattern times text steps, never exponentially many.
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    while (*text != '\0') {
        if (*pattern == '*') {
            starPattern = pattern++;
            starText = text;
            continue;
        }
        bool matched = false;
        const char* next = MatchOne(pattern, *text, &matched);
        if (matched) {
            pattern = next;
            ++text;
        } else if (starPattern != nullptr && *starText != '/') {
            pattern = starPattern + 1;
            text = ++starText;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}
