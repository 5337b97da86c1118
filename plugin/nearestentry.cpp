// Candidates per cell. An entry can be nearest to some colour of a cell only if its least
// possible distance to the cell is no more than the greatest distance from the cell to the entry
// that is farthest from nowhere in it (the least of all entries' greatest distances). Every entry
// that is nearest, or tied for nearest, at any colour of the cell passes that test, and the list
// keeps index order, so a strict comparison over it finds the same lowest index as a full scan.
#include "nearestentry.h"

#include <algorithm>
#include <cstdlib>

namespace zqm {
namespace {

constexpr int32_t CellBits = 3;
constexpr int32_t CellSide = 1 << CellBits;
constexpr int32_t CellCount = 1 << (3 * (8 - CellBits));

struct Span {
    int32_t low, high;
};

uint32_t square(int32_t v) { return static_cast<uint32_t>(v * v); }

// The squared distance from value v to the nearest and to the farthest point of the span.
uint32_t nearestSquare(int32_t v, Span s) { return v < s.low ? square(s.low - v) : v > s.high ? square(v - s.high) : 0; }
uint32_t farthestSquare(int32_t v, Span s) { return square(std::max(v - s.low, s.high - v)); }

Span spanOf(int32_t channel) {
    const int32_t low = channel & ~(CellSide - 1);
    return {low, low + CellSide - 1};
}

}  // namespace

NearestEntry::NearestEntry(const PaletteData &palette)
    : palette_(palette), used_(usedEntries(palette)),
      cells_(static_cast<Cell *>(std::calloc(CellCount, sizeof(Cell)))),
      // Room for every entry in every cell; only the pages that lists reach are ever touched.
      pool_(static_cast<Candidate *>(std::calloc(static_cast<size_t>(CellCount) * PaletteSize, sizeof(Candidate)))) {
    if (!cells_ || !pool_) {
        std::free(cells_);
        std::free(pool_);
        cells_ = nullptr;
        pool_ = nullptr;
    }
}

NearestEntry::~NearestEntry() {
    std::free(cells_);
    std::free(pool_);
}

// Over the cell, the greatest value of d(f, p) - d(e, p): the difference is linear in p, so each
// channel takes its own end of the span. Below 0, f is nearer than e everywhere in the cell.
int32_t greatestAdvantageOfE(const NearestEntry::Candidate &f, const NearestEntry::Candidate &e, const Span (&spans)[3]) {
    const int32_t fc[3] = {f.r, f.g, f.b}, ec[3] = {e.r, e.g, e.b};
    int32_t sum = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t p = fc[c] > ec[c] ? spans[c].low : spans[c].high;
        sum += fc[c] * fc[c] - ec[c] * ec[c] - 2 * p * (fc[c] - ec[c]);
    }
    return sum;
}

void NearestEntry::findCandidates(Cell &cell, Rgb colour) {
    const Span spans[3] = {spanOf(colour.r), spanOf(colour.g), spanOf(colour.b)};
    const Span &r = spans[0], &g = spans[1], &b = spans[2];
    uint32_t bound = UINT32_MAX;
    for (int32_t i = 0; i < used_; ++i) {
        const uint32_t e = palette_.entries[i];
        bound = std::min(bound, farthestSquare(redOf(e), r) + farthestSquare(greenOf(e), g) + farthestSquare(blueOf(e), b));
    }
    Candidate near[PaletteSize];
    int32_t nearCount = 0;
    for (int32_t i = 0; i < used_; ++i) {
        const uint32_t e = palette_.entries[i];
        if (nearestSquare(redOf(e), r) + nearestSquare(greenOf(e), g) + nearestSquare(blueOf(e), b) <= bound)
            near[nearCount++] = {static_cast<uint8_t>(i), static_cast<uint8_t>(redOf(e)),
                                 static_cast<uint8_t>(greenOf(e)), static_cast<uint8_t>(blueOf(e))};
    }
    Candidate *list = pool_ + poolUsed_;
    int32_t count = 0;
    for (int32_t i = 0; i < nearCount; ++i) {
        bool dominated = false;
        for (int32_t j = 0; j < nearCount && !dominated; ++j)
            dominated = greatestAdvantageOfE(near[j], near[i], spans) < 0;
        if (!dominated)
            list[count++] = near[i];
    }
    poolUsed_ += count;
    cell.candidates = list;
    cell.count = count;
}

}  // namespace zqm
