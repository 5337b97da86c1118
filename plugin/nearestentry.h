// The nearest-entry search as the transforms run it for every pixel. It answers exactly as
// FindNearestEntry does, lowest index on ties included, but compares only the entries that can be
// nearest somewhere in the pixel's cell of the colour cube, 8 levels a side: seldom more than
// eight, and those eight are compared at once, as 16-bit lanes of one SSE2 register (part of
// every x86-64 processor). A cell's candidates are worked out when a pixel first falls into it,
// from those of the cell 16 levels a side around it, which come from the palette. Where memory
// runs short, a pixel is compared with every entry instead.
#pragma once

#include "palettecalculator.h"

#include <emmintrin.h>

#include <cstdint>

namespace zqm {

class NearestEntry {
public:
    // The palette must have an entry in use and must not change while the search lives.
    explicit NearestEntry(const PaletteData &palette);
    ~NearestEntry();
    NearestEntry(const NearestEntry &) = delete;
    NearestEntry &operator=(const NearestEntry &) = delete;

    // The index of the entry nearest to a colour given twice: as the word blue | green << 8 |
    // red << 16, and as 16-bit lanes blue, green, red (the lanes above are not read).
    int32_t operator()(uint32_t word, __m128i lanes) {
        const uint32_t cellIndex = (word >> 9 & 0x7C00) | (word >> 6 & 0x3E0) | (word >> 3 & 0x1F);
        uint32_t cell = cells_ ? cells_[cellIndex] : 0;
        if (cell == 0)
            cell = workOutCell(cellIndex, word);
        if (cell & ExactMark)
            return exactSearch(cell, word);
        const Line &line = lines_[cell];
        const __m128i d = squaredDistances(line, lanes);
        // Every lane of `least` holds the least distance; the first lane that has it is the
        // candidate of the lowest index among the nearest.
        __m128i least = _mm_min_epi16(d, _mm_shuffle_epi32(d, 0x4E));
        least = _mm_min_epi16(least, _mm_shuffle_epi32(least, 0xB1));
        least = _mm_min_epi16(least, _mm_shufflehi_epi16(_mm_shufflelo_epi16(least, 0xB1), 0xB1));
        const int lane = __builtin_ctz(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(d, least)))) >> 1;
        return line.index[lane];
    }

    // Eight candidates in ascending index order, channel by channel; a shorter list repeats its
    // first candidate.
    struct Line {
        int16_t red[8], green[8], blue[8];
        uint8_t index[8];
        int32_t count;  // the candidates of the whole list, which may go on in the next lines
        int32_t unused;
    };

private:
    // Marks a cell whose candidates are compared one by one in 32 bits: more than eight of them,
    // or a distance that could pass 16 bits.
    static constexpr uint32_t ExactMark = uint32_t{1} << 31;

    // Squared distances of the colour to the eight candidates, held at most 65535 and moved to
    // the signed range (x - 32768) so that the signed 16-bit minimum orders them. A held value
    // never decides: the cell is marked exact unless its nearest entry is nearer than that.
    static __m128i squaredDistances(const Line &line, __m128i lanes) {
        const __m128i blue = _mm_shuffle_epi32(_mm_shufflelo_epi16(lanes, 0x00), 0);
        const __m128i green = _mm_shuffle_epi32(_mm_shufflelo_epi16(lanes, 0x55), 0);
        const __m128i red = _mm_shuffle_epi32(_mm_shufflelo_epi16(lanes, 0xAA), 0);
        const __m128i dr = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(line.red)), red);
        const __m128i dg = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(line.green)), green);
        const __m128i db = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(line.blue)), blue);
        const __m128i sum = _mm_adds_epu16(_mm_adds_epu16(_mm_mullo_epi16(dr, dr), _mm_mullo_epi16(dg, dg)),
                                           _mm_mullo_epi16(db, db));
        return _mm_xor_si128(sum, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
    }

    uint32_t workOutCell(uint32_t cellIndex, uint32_t word);
    int32_t exactSearch(uint32_t cell, uint32_t word) const;

    struct Entry {
        int32_t red, green, blue, index;
    };
    // Candidate lists of the large cells, and the lines of the small ones, both growing as cells
    // are worked out; a list or line is known by its offset, which growing leaves valid.
    bool keepEntries(const Entry *entries, int32_t count);
    bool keepLines(int32_t count);

    const PaletteData &palette_;
    uint32_t *cells_;    // per cell of 8 levels: 0 until worked out, else the offset of its first
                         // line, with ExactMark
    uint64_t *lists_;    // per cell of 16 levels: 0 until worked out, else offset | count << 32
    uint64_t distinct_;  // the palette's entries in use, each colour once, as such a list
    Entry *entries_;
    int64_t entryCount_, entryCapacity_;
    void *lineMemory_;  // lines_ rounded up to a whole cache line from here
    Line *lines_;
    int64_t lineCount_, lineCapacity_;
    bool memoryShort_;
};

}  // namespace zqm
