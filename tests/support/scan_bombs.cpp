#include "tests/support/scan_bombs.h"

#include <cstddef>
#include <iterator>

namespace {

// Entropy-coded bits, most significant first, a 0xFF byte stuffed with 0x00.
struct BitWriter {
    std::vector<uint8_t>* out;
    uint32_t byte = 0;
    int bits = 0;
};

void PutBits(BitWriter* writer, uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        writer->byte = writer->byte << 1 | (value >> i & 1);
        if (++writer->bits < 8) continue;
        writer->out->push_back(static_cast<uint8_t>(writer->byte));
        if (writer->byte == 0xFF) writer->out->push_back(0);
        writer->byte = 0;
        writer->bits = 0;
    }
}

// The last byte is padded with 1 bits, as the format asks.
void FlushBits(BitWriter* writer) {
    while (writer->bits != 0) PutBits(writer, 1, 1);
}

void PutSegment(std::vector<uint8_t>* out, uint8_t marker, const std::vector<uint8_t>& data) {
    const size_t length = data.size() + 2;
    const uint8_t header[] = {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    out->insert(out->end(), std::begin(header), std::end(header));
    out->insert(out->end(), data.begin(), data.end());
}

// A Huffman table holding one symbol, whose code is the single bit 0.
std::vector<uint8_t> OneSymbolTable(uint8_t tableClass, uint8_t symbol) {
    std::vector<uint8_t> table = {static_cast<uint8_t>(tableClass << 4), 1};
    table.resize(17, 0);
    table.push_back(symbol);
    return table;
}

// The longest run of empty bands one AC symbol codes: EOB14 and 14 bits.
constexpr uint32_t kLongestBandRun = 32767;

}  // namespace

std::vector<uint8_t> MakeRepeatedScans(int32_t width, int32_t height, int32_t scans) {
    const uint32_t blocks = static_cast<uint32_t>((width + 7) / 8) * static_cast<uint32_t>((height + 7) / 8);
    std::vector<uint8_t> out = {0xFF, 0xD8};
    std::vector<uint8_t> quantisers(65, 1);
    quantisers[0] = 0;  // 8-bit table 0
    PutSegment(&out, 0xDB, quantisers);
    PutSegment(&out, 0xC2, {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                            static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 1, 1, 0x11, 0});
    PutSegment(&out, 0xC4, OneSymbolTable(0, 0x00));  // DC: no difference
    PutSegment(&out, 0xC4, OneSymbolTable(1, 0xE0));  // AC: a run of empty bands
    BitWriter writer{&out};
    // Component 1, tables 0 and 0, spectral band 0 or 1-63, no approximation.
    PutSegment(&out, 0xDA, {1, 1, 0x00, 0, 0, 0});
    for (uint32_t block = 0; block < blocks; ++block) PutBits(&writer, 0, 1);
    FlushBits(&writer);
    for (int32_t scan = 1; scan < scans; ++scan) {
        PutSegment(&out, 0xDA, {1, 1, 0x00, 1, 63, 0});
        // The symbol's code 0, then 14 one bits: a run of 32767 blocks.
        for (uint32_t run = 0; run < blocks; run += kLongestBandRun) PutBits(&writer, 0x3FFF, 15);
        FlushBits(&writer);
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}
