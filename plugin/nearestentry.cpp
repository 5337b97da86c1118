// Candidates of a cell, in two steps. First, an entry can be nearest to some colour of the cell
// only if its least distance to the cell is no more than the least of all entries' greatest
// distances to it. Then, of those, an entry that another one is nearer to at every colour of the
// cell is dropped. Every entry that is nearest, or tied for nearest, anywhere in the cell survives
// both steps, and the list keeps index order, so the search finds what a full scan finds.
#include "nearestentry.h"

#include <cstdlib>

namespace zqm {
namespace {

constexpr int32_t CellBits = 3;
constexpr int32_t CellSide = 1 << CellBits;
constexpr int32_t CellCount = 1 << (3 * (8 - CellBits));

struct Span {
    int32_t low, high;
};

Span spanOf(int32_t channel) {
    const int32_t low = channel & ~(CellSide - 1);
    return {low, low + CellSide - 1};
}

uint32_t square(int32_t v) { return static_cast<uint32_t>(v * v); }

// The squared distance from v to the nearest and to the farthest value of the span.
uint32_t nearestSquare(int32_t v, Span s) { return v < s.low ? square(s.low - v) : v > s.high ? square(v - s.high) : 0; }
uint32_t farthestSquare(int32_t v, Span s) { return square(std::max(v - s.low, s.high - v)); }

NearestEntry::Candidate candidateOf(int32_t index, uint32_t entry) {
    return {static_cast<uint8_t>(index), static_cast<uint8_t>(redOf(entry)), static_cast<uint8_t>(greenOf(entry)),
            static_cast<uint8_t>(blueOf(entry))};
}

// Whether f is nearer than e to every colour of the cell. d(f, p) - d(e, p) is linear in p, so
// its greatest value over the cell takes, in each channel, one end of the span.
bool nearerEverywhere(const NearestEntry::Candidate &f, const NearestEntry::Candidate &e, const Span (&spans)[3]) {
    const int32_t fc[3] = {f.r, f.g, f.b}, ec[3] = {e.r, e.g, e.b};
    int32_t greatest = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t p = fc[c] > ec[c] ? spans[c].low : spans[c].high;
        greatest += fc[c] * fc[c] - ec[c] * ec[c] - 2 * p * (fc[c] - ec[c]);
    }
    return greatest < 0;
}

}  // namespace

NearestEntry::NearestEntry(const PaletteData &palette)
    : palette_(palette), cells_(static_cast<Cell *>(std::calloc(CellCount, sizeof(Cell)))) {}

NearestEntry::~NearestEntry() {
    for (int32_t i = 0; cells_ && i < CellCount; ++i)
        std::free(cells_[i].candidates);
    std::free(cells_);
}

void NearestEntry::findCandidates(Cell &cell, Rgb colour) {
    const Span spans[3] = {spanOf(colour.r), spanOf(colour.g), spanOf(colour.b)};
    const auto leastSquares = [&](uint32_t e) {
        return nearestSquare(redOf(e), spans[0]) + nearestSquare(greenOf(e), spans[1]) + nearestSquare(blueOf(e), spans[2]);
    };
    const auto greatestSquares = [&](uint32_t e) {
        return farthestSquare(redOf(e), spans[0]) + farthestSquare(greenOf(e), spans[1]) + farthestSquare(blueOf(e), spans[2]);
    };
    const int32_t used = usedEntries(palette_);
    uint32_t bound = UINT32_MAX;
    for (int32_t i = 0; i < used; ++i)
        bound = std::min(bound, greatestSquares(palette_.entries[i]));
    Candidate near[PaletteSize];
    int32_t nearCount = 0;
    for (int32_t i = 0; i < used; ++i)
        if (leastSquares(palette_.entries[i]) <= bound)
            near[nearCount++] = candidateOf(i, palette_.entries[i]);

    Candidate kept[PaletteSize];
    int32_t count = 0;
    for (int32_t i = 0; i < nearCount; ++i) {
        bool beaten = false;
        for (int32_t j = 0; j < nearCount && !beaten; ++j)
            beaten = nearerEverywhere(near[j], near[i], spans);
        if (!beaten)
            kept[count++] = near[i];
    }
    cell.candidates = static_cast<Candidate *>(std::calloc(static_cast<size_t>(count), sizeof(Candidate)));
    if (!cell.candidates)
        return;
    std::copy_n(kept, count, cell.candidates);
    cell.count = count;
}

}  // namespace zqm
