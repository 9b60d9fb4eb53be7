// Characters of the ANSI code page: a lead byte and the byte after it are
// one character (in code page 932 that second byte may be 0x5C, a
// backslash's). Only a walk from the start tells lead bytes from second ones.
#include "platform/text.h"

#include <windows.h>

size_t WholeCharacterBytes(const char* text, size_t limit) {
    size_t at = 0;
    while (text[at] != '\0') {
        const size_t width = CharacterSizeAt(text + at).bytes;
        if (at + width > limit) break;
        at += width;
    }
    return at;
}

std::string Utf8FromNative(const char* text) {
    const int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (wideLength <= 0) return text;
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, wide.data(), wideLength);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return text;
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();  // the terminating zero that both calls count
    return utf8;
}

CharacterSize CharacterSizeAt(const char* text) {
    const size_t bytes = IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] != '\0' ? 2 : 1;
    return CharacterSize{bytes, bytes};
}
