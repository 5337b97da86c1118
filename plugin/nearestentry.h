// The nearest-entry search as the transforms run it for every pixel. It answers exactly as
// FindNearestEntry does, lowest index on ties included, but compares only the few entries that
// can be nearest somewhere in the pixel's cell of the colour cube (8 levels a side). A cell's
// candidates are worked out when a pixel first falls into it. Where memory for a cell is short,
// that pixel is compared with every entry instead.
#pragma once

#include "palettecalculator.h"
#include "pixelaccess.h"

#include <algorithm>
#include <cstdint>

namespace zqm {

class NearestEntry {
public:
    // The palette must have an entry in use and must not change while the search lives.
    explicit NearestEntry(const PaletteData &palette);
    ~NearestEntry();
    NearestEntry(const NearestEntry &) = delete;
    NearestEntry &operator=(const NearestEntry &) = delete;

    // The entry nearest to the colour, each channel 0..255.
    int32_t operator()(Rgb colour) {
        Cell *cell = cells_ ? &cells_[(colour.r >> 3) << 10 | (colour.g >> 3) << 5 | (colour.b >> 3)] : nullptr;
        if (cell && !cell->candidates)
            findCandidates(*cell, colour);
        if (!cell || !cell->candidates)
            return FindNearestEntry(palette_, colour.r, colour.g, colour.b);
        // Distance and index make one key, distance high and index low: the least key is the
        // nearest entry, the lowest index among equally near ones, found without a branch.
        uint32_t best = UINT32_MAX;
        for (const Candidate *c = cell->candidates, *end = c + cell->count; c < end; ++c) {
            const int32_t dr = c->r - colour.r, dg = c->g - colour.g, db = c->b - colour.b;
            best = std::min(best, static_cast<uint32_t>(dr * dr + dg * dg + db * db) << 8 | c->index);
        }
        return static_cast<int32_t>(best & 0xFF);
    }

    // An entry with its channels, so that a search touches no entry itself.
    struct Candidate {
        uint8_t index, r, g, b;
    };

private:
    struct Cell {
        Candidate *candidates;  // in ascending index order; null until worked out
        int32_t count;
    };

    void findCandidates(Cell &cell, Rgb colour);

    const PaletteData &palette_;
    Cell *cells_;
};

}  // namespace zqm
