// Characters of UTF-8 as Unicode defines its well-formed sequences: no
// overlong form, no surrogate (U+D800-U+DFFF), no code point past U+10FFFF,
// no sequence cut short. Anything else is bytes that are no character,
// taken one at a time. The portable build's texts are UTF-8, and so are
// the Windows command line's where its code page is.
#include "platform/text.h"

#include <cstdint>

namespace {

// A range of first bytes, the range their second byte must lie in (narrower
// where the full range would give the forbidden forms above), and the
// sequence's length; every later byte is 80..BF. Unicode's table 3-7.
struct SequenceForm {
    uint8_t firstLow, firstHigh;
    uint8_t secondLow, secondHigh;
    uint8_t bytes;
};
constexpr SequenceForm kSequenceForms[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2},
    {0xE0, 0xE0, 0xA0, 0xBF, 3},  // below A0: overlong
    {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3},  // from A0: surrogates
    {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4},  // below 90: overlong
    {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4},  // from 90: past U+10FFFF
};

bool InRange(uint8_t byte, uint8_t low, uint8_t high) { return byte >= low && byte <= high; }

// The form whose first byte this is, or null: ASCII, a continuation byte,
// C0, C1 and F5..FF start none.
const SequenceForm* FormStartedBy(uint8_t first) {
    for (const SequenceForm& form : kSequenceForms) {
        if (InRange(first, form.firstLow, form.firstHigh)) return &form;
    }
    return nullptr;
}

}  // namespace

TextCharacter ReadUtf8Character(const char* text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (bytes[0] < 0x80) return {1, bytes[0]};
    const SequenceForm* form = FormStartedBy(bytes[0]);
    if (form == nullptr || !InRange(bytes[1], form->secondLow, form->secondHigh)) return {};
    // The first byte carries 7 - length bits of the code point, each later one 6.
    char32_t codePoint = bytes[0] & (0x7F >> form->bytes);
    for (size_t i = 1; i < form->bytes; ++i) {
        // A zero ends the text here: the sequence is cut short.
        if (i > 1 && !InRange(bytes[i], 0x80, 0xBF)) return {};
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    return {form->bytes, codePoint};
}

