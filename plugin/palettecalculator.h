// The palette calculator's instance data and the nearest-entry search that the transforms share.
// Every scan of the entries stops at the table's end, whatever Count says.
#pragma once

#include "pluginapi.h"

#include <array>
#include <cstdint>

namespace zqm {

constexpr int32_t PaletteSize = 256;

// The instance data of one PaletteCalculatorZQM object; the runtime reads and writes Count
// itself at field position 0.
struct PaletteData {
    int32_t count;                  // entries the searches and transforms use; 256 when new
    uint32_t entries[PaletteSize];  // 0x00RRGGBB; the top byte is kept as the caller gave it
};
static_assert(sizeof(PaletteData) == 1028);

// Squares of channel differences, by 256 + difference: (k - 256)^2 at k; k = 0 is never looked up.
inline constexpr std::array<uint32_t, 512> SquareTable = [] {
    std::array<uint32_t, 512> table{};
    for (int32_t k = 1; k < 512; ++k)
        table[k] = static_cast<uint32_t>((k - 256) * (k - 256));
    return table;
}();

constexpr int32_t redOf(uint32_t colour) { return (colour >> 16) & 0xFF; }
constexpr int32_t greenOf(uint32_t colour) { return (colour >> 8) & 0xFF; }
constexpr int32_t blueOf(uint32_t colour) { return colour & 0xFF; }

// The object's instance data, at the offset the runtime wrote into the class record.
PaletteData &paletteOf(RuntimeObject object);

// How many entries a scan visits: Count, but none when it is below 1 and never past the table.
constexpr int32_t usedEntries(const PaletteData &data) {
    return data.count < 0 ? 0 : data.count > PaletteSize ? PaletteSize : data.count;
}

// Sum of the squared channel differences between an entry and the colour (r, g, b), each 0..255.
inline uint32_t distance(uint32_t entry, int32_t r, int32_t g, int32_t b) {
    return SquareTable[256 + redOf(entry) - r] + SquareTable[256 + greenOf(entry) - g] +
           SquareTable[256 + blueOf(entry) - b];
}

// The entry nearest to (r, g, b), each 0..255, the lowest index on ties; -1 when no entry is in use.
int32_t FindNearestEntry(const PaletteData &data, int32_t r, int32_t g, int32_t b);

}  // namespace zqm
