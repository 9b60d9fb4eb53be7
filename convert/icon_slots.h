// The sixteen images every icon holds, in file order, and the six sides in
// rendering order. Fixed facts, read by the encoder, the writer and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

struct IconSlot {
    uint16_t side;
    uint16_t bitsPerPixel;
};

constexpr int32_t kIconSizes[] = {256, 64, 48, 32, 24, 16};

constexpr IconSlot kIconSlots[] = {
    {256, 32},                      //
    {64, 32}, {64, 8}, {64, 4},     //
    {48, 32}, {48, 8}, {48, 4},     //
    {32, 32}, {32, 8}, {32, 4},     //
    {24, 32}, {24, 8}, {24, 4},     //
    {16, 32}, {16, 8}, {16, 4},     //
};

constexpr size_t kIconSlotCount = std::size(kIconSlots);
static_assert(kIconSlotCount == 16, "an icon holds sixteen images");
static_assert(std::size(kIconSizes) == 6, "six sides are rendered");
