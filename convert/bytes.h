// Little-endian fields in byte buffers: what goes to disk is laid out by
// these, never by a struct's memory.
#pragma once

#include <cstdint>

inline void PutU16LE(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutU32LE(uint8_t* at, uint32_t value) {
    PutU16LE(at, value & 0xFFFFu);
    PutU16LE(at + 2, value >> 16);
}

inline uint32_t GetU32LE(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}
