// Characters of the ANSI code page: a lead byte and the byte after it are
// one character (in code page 932 that second byte may be 0x5C, a
// backslash's, and its lead bytes 0x81-0x9F are no C1 controls). The
// system's own conversion says which bytes are characters and which Unicode
// character each is.
#include "platform/text.h"

#include <windows.h>

TextCharacter ReadCharacter(const char* text) {
    const int width = IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] != '\0' ? 2 : 1;
    wchar_t wide[2] = {};
    // A lead byte whose next byte is no second byte (a line end, say) is no
    // character; the next byte is then read on its own.
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, width, wide, 2) != 1) return {};
    return {static_cast<size_t>(width), static_cast<char32_t>(wide[0])};
}

bool ToUtf8(const char* text, std::string* utf8) {
    *utf8 = text;
    const int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (wideLength <= 0) return false;
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, wide.data(), wideLength);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    utf8->assign(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8->data(), length, nullptr, nullptr);
    utf8->pop_back();  // the terminating zero that both calls count
    return true;
}

char32_t UpperCaseOf(char32_t codePoint) {
    // The invariant table, as the file system's: no user's language turns
    // i into anything but I. A name of the code page holds no character
    // beyond one UTF-16 unit.
    if (codePoint > 0xFFFF) return codePoint;
    const wchar_t lower = static_cast<wchar_t>(codePoint);
    wchar_t upper = lower;
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &lower, 1, &upper, 1) != 1) return codePoint;
    return upper;
}
