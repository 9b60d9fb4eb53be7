// Characters of the build's texts as their bytes, a few of each width, with
// the awkward second bytes: code page 932 in the window build, UTF-8
// elsewhere. For the tests of cutting texts.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& SampleCharacters();
