// Candidates of a cell, in two steps, from the candidates of the cell around it (the palette's
// entries for the large cells). First, an entry can be nearest to some colour of the cell only if
// its least distance to the cell is no more than the least of all candidates' greatest distances
// to it. Then, of those, an entry that another one is nearer to at every colour of the cell is
// dropped. Every entry that is nearest, or tied for nearest, anywhere in the cell is nearest or
// tied somewhere in the cell around it, so it is among that cell's candidates and survives both
// steps here: the search finds what a full scan finds.
#include "nearestentry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zqm {
namespace {

constexpr int64_t CellCount = int64_t{1} << 15;  // 32 x 32 x 32 cells of 8 levels
constexpr int64_t ListCount = int64_t{1} << 12;  // 16 x 16 x 16 cells of 16 levels
constexpr int64_t FirstEntryCapacity = int64_t{1} << 14;
constexpr int64_t FirstLineCapacity = int64_t{1} << 12;
constexpr int64_t CacheLine = 64;
constexpr int32_t LineLength = 8;
// A lane holds squared distances below this as they are, and this for any larger one; a cell
// whose nearest entry may lie this far is searched exactly.
constexpr uint32_t LaneLimit = 65535;

struct Span {
    int32_t low, high;
};

uint32_t square(int32_t v) { return static_cast<uint32_t>(v * v); }

// The squared distance from v to the nearest and to the farthest value of the span.
uint32_t nearestSquare(int32_t v, Span s) { return square(std::max({s.low - v, v - s.high, 0})); }
uint32_t farthestSquare(int32_t v, Span s) { return square(std::max(v - s.low, s.high - v)); }

template <typename Entry>
uint32_t farthestSquares(const Entry &e, const Span (&spans)[3]) {
    return farthestSquare(e.red, spans[0]) + farthestSquare(e.green, spans[1]) + farthestSquare(e.blue, spans[2]);
}

// Whether f is nearer than e to every colour of the cell. d(f, p) - d(e, p) is linear in p, so
// its greatest value over the cell takes, in each channel, one end of the span.
template <typename Entry>
bool nearerEverywhere(const Entry &f, const Entry &e, const Span (&spans)[3]) {
    const int32_t fc[3] = {f.red, f.green, f.blue}, ec[3] = {e.red, e.green, e.blue};
    int32_t greatest = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t p = fc[c] > ec[c] ? spans[c].low : spans[c].high;
        greatest += fc[c] * fc[c] - ec[c] * ec[c] - 2 * p * (fc[c] - ec[c]);
    }
    return greatest < 0;
}

// The spans of the cell `cellBits` levels a side around the colour word.
void spansOf(uint32_t word, int cellBits, Span (&spans)[3]) {
    const int32_t low = ~((1 << cellBits) - 1), side = 1 << cellBits;
    const int32_t channels[3] = {static_cast<int32_t>(word >> 16 & 0xFF), static_cast<int32_t>(word >> 8 & 0xFF),
                                 static_cast<int32_t>(word & 0xFF)};
    for (int c = 0; c < 3; ++c)
        spans[c] = {channels[c] & low, (channels[c] & low) + side - 1};
}

// The candidates of the cell among `count` candidates of a cell around it, into kept in the
// order they came; answers how many.
template <typename Entry>
int32_t candidatesIn(const Entry *from, int32_t count, const Span (&spans)[3], Entry *kept) {
    uint32_t bound = UINT32_MAX;
    for (int32_t i = 0; i < count; ++i)
        bound = std::min(bound, farthestSquares(from[i], spans));
    int32_t near[PaletteSize];
    int32_t nearCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Entry &e = from[i];
        if (nearestSquare(e.red, spans[0]) + nearestSquare(e.green, spans[1]) + nearestSquare(e.blue, spans[2]) <= bound)
            near[nearCount++] = i;
    }
    int32_t keptCount = 0;
    for (int32_t i = 0; i < nearCount; ++i) {
        bool beaten = false;
        for (int32_t j = 0; j < nearCount && !beaten; ++j)
            beaten = nearerEverywhere(from[near[j]], from[near[i]], spans);
        if (!beaten)
            kept[keptCount++] = from[near[i]];
    }
    return keptCount;
}

// A zero-filled copy of `count` items, `capacity` in all, or null.
template <typename T>
T *grown(const T *items, int64_t count, int64_t capacity) {
    auto *copy = static_cast<T *>(std::calloc(static_cast<size_t>(capacity), sizeof(T)));
    if (copy && count > 0)
        std::memcpy(copy, items, static_cast<size_t>(count) * sizeof(T));
    return copy;
}

}  // namespace

NearestEntry::NearestEntry(const PaletteData &palette)
    : palette_(palette),
      cells_(static_cast<uint32_t *>(std::calloc(CellCount, sizeof(uint32_t)))),
      lists_(static_cast<uint64_t *>(std::calloc(ListCount, sizeof(uint64_t)))),
      distinct_(0),
      entries_(static_cast<Entry *>(std::calloc(FirstEntryCapacity, sizeof(Entry)))),
      entryCount_(0),
      entryCapacity_(FirstEntryCapacity),
      lineMemory_(nullptr),
      lines_(nullptr),
      lineCount_(0),
      lineCapacity_(0),
      memoryShort_(!cells_ || !lists_ || !entries_) {
    // Line 0 stays unused: a cell worked out into offset 0 has no lines.
    if (memoryShort_ || !keepLines(1))
        return;
    // An entry whose colour an earlier entry has already can never be the nearest one: the
    // earlier one is as near and has the lower index.
    Entry distinct[PaletteSize];
    int32_t count = 0;
    const int32_t used = usedEntries(palette_);
    for (int32_t i = 0; i < used; ++i) {
        const uint32_t colour = palette_.entries[i] & 0xFFFFFF;
        bool repeated = false;
        for (int32_t j = 0; j < i && !repeated; ++j)
            repeated = (palette_.entries[j] & 0xFFFFFF) == colour;
        if (!repeated)
            distinct[count++] = {redOf(colour), greenOf(colour), blueOf(colour), i};
    }
    distinct_ = static_cast<uint64_t>(entryCount_) | static_cast<uint64_t>(count) << 32;
    keepEntries(distinct, count);
}

NearestEntry::~NearestEntry() {
    std::free(lineMemory_);
    std::free(entries_);
    std::free(lists_);
    std::free(cells_);
}

bool NearestEntry::keepEntries(const Entry *entries, int32_t count) {
    if (entryCount_ + count > entryCapacity_) {
        const int64_t capacity = std::max(2 * entryCapacity_, entryCount_ + count);
        Entry *copy = grown(entries_, entryCount_, capacity);
        if (!copy) {
            memoryShort_ = true;
            return false;
        }
        std::free(entries_);
        entries_ = copy;
        entryCapacity_ = capacity;
    }
    std::copy_n(entries, count, entries_ + entryCount_);
    entryCount_ += count;
    return true;
}

// Makes room for `count` more lines, each on a cache line of its own.
bool NearestEntry::keepLines(int32_t count) {
    static_assert(sizeof(Line) == CacheLine);
    if (lineCount_ + count > lineCapacity_) {
        const int64_t capacity = std::max({2 * lineCapacity_, lineCount_ + count, FirstLineCapacity});
        if (capacity > ExactMark - 1) {
            memoryShort_ = true;
            return false;
        }
        void *memory = std::calloc(static_cast<size_t>(capacity + 1), sizeof(Line));
        if (!memory) {
            memoryShort_ = true;
            return false;
        }
        const auto address = reinterpret_cast<uintptr_t>(memory);
        auto *lines = reinterpret_cast<Line *>((address + CacheLine - 1) & ~uintptr_t{CacheLine - 1});
        if (lineCount_ > 0)
            std::memcpy(lines, lines_, static_cast<size_t>(lineCount_) * sizeof(Line));
        std::free(lineMemory_);
        lineMemory_ = memory;
        lines_ = lines;
        lineCapacity_ = capacity;
    }
    lineCount_ += count;
    return true;
}

uint32_t NearestEntry::workOutCell(uint32_t cellIndex, uint32_t word) {
    if (memoryShort_)
        return ExactMark;
    Span spans[3];
    Entry kept[PaletteSize];
    const int64_t listIndex = (word >> 12 & 0xF00) | (word >> 8 & 0xF0) | (word >> 4 & 0xF);
    if (lists_[listIndex] == 0) {
        spansOf(word, 4, spans);
        const int32_t count = candidatesIn(entries_ + static_cast<uint32_t>(distinct_),
                                           static_cast<int32_t>(distinct_ >> 32), spans, kept);
        const uint64_t list = static_cast<uint64_t>(entryCount_) | static_cast<uint64_t>(count) << 32;
        if (!keepEntries(kept, count))
            return ExactMark;
        lists_[listIndex] = list;
    }
    const uint64_t list = lists_[listIndex];
    spansOf(word, 3, spans);
    const int32_t count = candidatesIn(entries_ + static_cast<uint32_t>(list), static_cast<int32_t>(list >> 32),
                                       spans, kept);
    uint32_t bound = UINT32_MAX;
    for (int32_t i = 0; i < count; ++i)
        bound = std::min(bound, farthestSquares(kept[i], spans));
    const bool exact = count > LineLength || bound >= LaneLimit;
    const int32_t lineTotal = (count + LineLength - 1) / LineLength;
    const int64_t first = lineCount_;
    if (!keepLines(lineTotal))
        return ExactMark;
    for (int32_t n = 0; n < lineTotal; ++n) {
        Line &line = lines_[first + n];
        for (int32_t k = 0; k < LineLength; ++k) {
            const int32_t i = n * LineLength + k;
            const Entry &e = kept[i < count ? i : 0];
            line.red[k] = static_cast<int16_t>(e.red);
            line.green[k] = static_cast<int16_t>(e.green);
            line.blue[k] = static_cast<int16_t>(e.blue);
            line.index[k] = static_cast<uint8_t>(e.index);
        }
        line.count = count;
    }
    return cells_[cellIndex] = static_cast<uint32_t>(first) | (exact ? ExactMark : 0);
}

int32_t NearestEntry::exactSearch(uint32_t cell, uint32_t word) const {
    const int32_t r = static_cast<int32_t>(word >> 16 & 0xFF), g = static_cast<int32_t>(word >> 8 & 0xFF),
                  b = static_cast<int32_t>(word & 0xFF);
    if (cell == ExactMark)
        return FindNearestEntry(palette_, r, g, b);
    const Line *lines = lines_ + (cell & ~ExactMark);
    uint32_t best = UINT32_MAX;
    for (int32_t i = 0; i < lines->count; ++i) {
        const Line &line = lines[i / LineLength];
        const int32_t k = i % LineLength;
        const uint32_t d = square(line.red[k] - r) + square(line.green[k] - g) + square(line.blue[k] - b);
        best = std::min(best, d << 8 | line.index[k]);
    }
    return static_cast<int32_t>(best & 0xFF);
}

}  // namespace zqm
