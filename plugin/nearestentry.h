// The nearest-entry search as the transforms run it for every pixel. It answers exactly as
// FindNearestEntry does, lowest index on ties included, but searches only the few entries that
// can be nearest anywhere in the pixel's cell of the colour cube (8 levels a side). A cell's
// candidates are worked out when a pixel first falls into it; without memory for the cells,
// every pixel is searched among all entries.
#pragma once

#include "palettecalculator.h"
#include "pixelaccess.h"

#include <algorithm>
#include <cstdint>

namespace zqm {

class NearestEntry {
public:
    // The palette must have at least one entry in use and must not change while this lives.
    explicit NearestEntry(const PaletteData &palette);
    ~NearestEntry();
    NearestEntry(const NearestEntry &) = delete;
    NearestEntry &operator=(const NearestEntry &) = delete;

    // The entry nearest to the colour, each channel 0..255.
    int32_t operator()(Rgb colour) {
        if (!cells_)
            return FindNearestEntry(palette_, colour.r, colour.g, colour.b);
        Cell &cell = cells_[(colour.r >> 3) << 10 | (colour.g >> 3) << 5 | (colour.b >> 3)];
        if (!cell.candidates)
            findCandidates(cell, colour);
        // Candidates carry their channels, so the search touches no entry. Distance and index
        // make one key, distance high and index low: the least key is the nearest entry, the
        // lowest index among equally near ones, found without a branch.
        uint32_t best = UINT32_MAX;
        for (const Candidate *c = cell.candidates, *end = c + cell.count; c < end; ++c) {
            const int32_t dr = c->r - colour.r, dg = c->g - colour.g, db = c->b - colour.b;
            best = std::min(best, static_cast<uint32_t>(dr * dr + dg * dg + db * db) << 8 | c->index);
        }
        return static_cast<int32_t>(best & 0xFF);
    }

    struct Candidate {
        uint8_t index, r, g, b;
    };

private:
    struct Cell {
        const Candidate *candidates;  // in ascending index order; null until worked out
        int32_t count;
    };

    void findCandidates(Cell &cell, Rgb colour);

    const PaletteData &palette_;
    const int32_t used_;
    Cell *cells_;
    Candidate *pool_;    // every cell's candidates, one list after another
    int64_t poolUsed_ = 0;
};

}  // namespace zqm
