// Characters of the ANSI code page: a lead byte and the byte after it are
// one character (in code page 932 that second byte may be 0x5C, a
// backslash's, and its lead bytes 0x81-0x9F are no C1 controls). The
// system's own conversion says which bytes are characters and which Unicode
// character each is. Where the code page is UTF-8 (tilemint-cli.exe's
// manifest asks for it, and Windows 10 from version 1903 grants it), texts
// are read as UTF-8.
#include "platform/text.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace {

bool CodePageIsUtf8() { return GetACP() == CP_UTF8; }

// text of codePage in UTF-16; false for bytes that are no text of it.
bool Widen(UINT codePage, const char* text, std::wstring* wide) {
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0) return false;
    wide->assign(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, wide->data(), length);
    wide->pop_back();  // the terminating zero that the call counts
    return true;
}

// wide (units of it) in codePage; false when codePage lacks one of its
// characters, or for a surrogate without its pair. No best fit: café must
// not become cafe, another file's name. UTF-8, also as the ANSI code page,
// takes neither the flag nor the question (it lacks no character).
bool Narrow(UINT codePage, const wchar_t* wide, int units, std::string* text) {
    const bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && CodePageIsUtf8());
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lost = FALSE;
    const int length = WideCharToMultiByte(codePage, flags, wide, units, nullptr, 0, nullptr, utf8 ? nullptr : &lost);
    if (length <= 0 || lost) return false;
    text->assign(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide, units, text->data(), length, nullptr, nullptr);
    return true;
}

bool Narrow(UINT codePage, const std::wstring& wide, std::string* text) {
    if (wide.empty()) {
        text->clear();
        return true;
    }
    return Narrow(codePage, wide.data(), static_cast<int>(wide.size()), text);
}

}  // namespace

TextCharacter ReadCharacter(const char* text) {
    if (CodePageIsUtf8()) return ReadUtf8Character(text);
    const int width = IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] != '\0' ? 2 : 1;
    wchar_t wide[2] = {};
    // A lead byte whose next byte is no second byte (a line end, say) is no
    // character; the next byte is then read on its own.
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, width, wide, 2) != 1) return {};
    return {static_cast<size_t>(width), static_cast<char32_t>(wide[0])};
}

bool ToUtf8(const char* text, std::string* utf8) {
    *utf8 = text;
    std::wstring wide;
    return Widen(CP_ACP, text, &wide) && Narrow(CP_UTF8, wide, utf8);
}

bool FromUtf8(const std::string& utf8, std::string* text) {
    *text = utf8;
    std::wstring wide;
    // No UTF-8 is the code page's own bytes.
    if (CodePageIsUtf8() || !Widen(CP_UTF8, utf8.c_str(), &wide)) return true;
    if (Narrow(CP_ACP, wide, text)) return true;
    text->clear();
    return false;
}

bool NarrowText(const std::wstring& wide, std::string* text) { return Narrow(CP_ACP, wide, text); }

std::string NarrowTextMarked(const std::wstring& wide) {
    std::string marked;
    for (size_t at = 0; at < wide.size();) {
        const bool pair = IS_HIGH_SURROGATE(wide[at]) && at + 1 < wide.size() && IS_LOW_SURROGATE(wide[at + 1]);
        const int units = pair ? 2 : 1;
        std::string character;
        marked += Narrow(CP_ACP, &wide[at], units, &character) ? character : "?";
        at += static_cast<size_t>(units);
    }
    return marked;
}

char32_t UpperCaseOf(char32_t codePoint) {
    // The invariant table, as the file system's: no user's language turns
    // i into anything but I. NTFS's own table holds only characters of one
    // UTF-16 unit: every other is its own upper case there.
    if (codePoint > 0xFFFF) return codePoint;
    const wchar_t lower = static_cast<wchar_t>(codePoint);
    wchar_t upper = lower;
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &lower, 1, &upper, 1) != 1) return codePoint;
    return upper;
}
