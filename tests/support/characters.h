// Characters of the build's texts as their bytes, a few of each width, with
// the awkward second bytes, and names whose quoting depends on the encoding:
// code page 932 in the window build, UTF-8 elsewhere. For the tests of
// cutting and quoting texts.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& SampleCharacters();

// A name and how QuotedForLine shows it in this build's encoding.
struct QuotedName {
    const char* label;
    std::string text;
    std::string shown;
};
const std::vector<QuotedName>& EncodingQuotedNames();
