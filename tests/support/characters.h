// Characters of the build's texts as their bytes, a few of each width, with
// the awkward second bytes, and names whose quoting depends on the encoding:
// code page 932 in the window build, UTF-8 elsewhere. For the tests of
// cutting and quoting texts.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& SampleCharacters();

// A picture with Japanese names, "photo/table/summer.jpg" in kanji (the
// kanji of "table" has a CP932 trail byte that is a backslash's): its
// folder, written with '/', and its file name in the build's encoding; and
// the whole path as every build writes it for other programs, UTF-8 with '/'.
struct JapanesePicture {
    std::string folder;
    std::string fileName;
};
const JapanesePicture& SampleJapanesePicture();
constexpr const char kJapanesePictureUtf8[] = "\xE5\x86\x99\xE7\x9C\x9F/\xE8\xA1\xA8/\xE5\xA4\x8F.jpg";

// A name and how QuotedForLine shows it in this build's encoding.
struct QuotedName {
    const char* label;
    std::string text;
    std::string shown;
};
const std::vector<QuotedName>& EncodingQuotedNames();

// Two names in the build's encoding and whether a file system that ignores
// letter case takes them for one: letters beyond ASCII (full-width ones in
// code page 932, accented ones in UTF-8), and characters that only look alike.
struct CaseTwins {
    const char* label;
    std::string a;
    std::string b;
    bool oneName;
};
const std::vector<CaseTwins>& EncodingCaseTwins();
