// Palette construction from the counts of the picture's colours: 16,777,216 counters (64 MiB),
// one per 24-bit colour, with the largest counter of each of their 4096 tiles (16 KiB) and a
// mark for each of their pages that a pixel touched (16 KiB), all allocated and freed within the
// call.
//
// The counters lie tile by tile, a tile being 16 x 16 x 16 colours (16 KiB, 4 pages), so that the
// colours of a photograph, which cluster, fall on few pages; a page that no pixel touched is
// never read or written, since touching fresh memory is what counting costs most, and bands of
// rows are counted on helper threads, which take their page faults side by side. A choice reads
// the tile maxima and the tiles holding the largest counter, and clearing a neighbourhood
// recomputes the tiles it touched. The choices are the same as a scan of every counter in colour
// order would make.
//
// The histogram at 6 bits per channel is worked out from the full one once the exact colours are
// chosen: a tile's 64 bins of 4 x 4 x 4 colours are written over the first 64 counters of its
// first touched page, which the full histogram no longer needs. Its counts are those the pixels
// would have given it: clearing a colour's neighbourhood, 3 levels each way, only ever clears
// colours of bins that the same choice clears in the coarse histogram too (1 level each way at 6
// bits), so every bin not cleared still has all its colours' counts.
#include "paletteconstruction.h"

#include "palettecalculator.h"
#include "pixelaccess.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <functional>
#include <thread>

namespace zqm {
namespace {

constexpr int32_t ExactChoices = 16;
constexpr int32_t BuiltEntries = 251;  // what was chosen after the five fixed entries
constexpr uint32_t FixedEntries[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr int32_t CoarseClearings = 5 + ExactChoices;
constexpr int64_t TileCount = 4096;
constexpr int TileBits = 12;                      // counters per tile, as a power of two
constexpr int PageBits = 10;                      // counters per page, as a power of two
constexpr int64_t PageCount = int64_t{1} << (24 - PageBits);
constexpr int64_t PagesPerTile = int64_t{1} << (TileBits - PageBits);
constexpr int32_t Bands = 4;  // bands of rows counted side by side

// The counters, with what is known of them.
struct Counts {
    uint32_t *counters;
    int32_t *tileMaxima;   // the largest counter of each tile in the histogram of the phase; 0
                           // for a tile without counts
    uint8_t *pagesTouched; // 1 for each page that a pixel touched

    // The first page of the tile that a pixel touched; the tile must have counts.
    int64_t firstPage(int64_t tile) const {
        int64_t page = tile * PagesPerTile;
        while (!pagesTouched[page])
            ++page;
        return page;
    }
};

// One of the two histograms over the counters: channels of `levelBits` bits, of which the top 4
// pick the tile and the rest the place inside it.
struct Histogram {
    Counts &counts;
    int levelBits;
    int radius;  // a neighbourhood reaches this far along each channel

    bool coarse() const { return levelBits < 8; }
    int placeBits() const { return levelBits - 4; }
    int32_t levels() const { return 1 << levelBits; }
    int64_t places() const { return int64_t{1} << (3 * placeBits()); }
    int64_t tileOf(int32_t c0, int32_t c1, int32_t c2) const {
        const int p = placeBits();
        return (c0 >> p) << 8 | (c1 >> p) << 4 | (c2 >> p);
    }
    int64_t placeOf(int32_t c0, int32_t c1, int32_t c2) const {
        const int p = placeBits();
        const int32_t mask = (1 << p) - 1;
        return (c0 & mask) << (2 * p) | (c1 & mask) << p | (c2 & mask);
    }
    // The tile's counters in place order; the tile must have counts.
    uint32_t *tile(int64_t tile) const {
        return counts.counters + (coarse() ? counts.firstPage(tile) << PageBits : tile << TileBits);
    }
};

struct Levels {
    int32_t c0, c1, c2;
};

// Counters are compared as signed 32-bit values.
int32_t largestInTile(const Histogram &h, int64_t tile) {
    int32_t best = 0;
    if (h.coarse()) {
        const uint32_t *counters = h.tile(tile);
        for (int64_t place = 0; place < h.places(); ++place)
            best = std::max(best, static_cast<int32_t>(counters[place]));
        return best;
    }
    for (int64_t page = tile * PagesPerTile; page < (tile + 1) * PagesPerTile; ++page) {
        if (!h.counts.pagesTouched[page])
            continue;
        const uint32_t *counters = h.counts.counters + (page << PageBits);
        for (int64_t i = 0; i < (int64_t{1} << PageBits); ++i)
            best = std::max(best, static_cast<int32_t>(counters[i]));
    }
    return best;
}

// The levels of the largest counter, the one of the lowest index (c0 << 2L | c1 << L | c2) among
// equal ones; levels 0, 0, 0 when every counter is 0.
Levels largestCounter(const Histogram &h) {
    const int32_t *maxima = h.counts.tileMaxima;
    const int32_t best = *std::max_element(maxima, maxima + TileCount);
    if (best <= 0)
        return {0, 0, 0};
    const int p = h.placeBits(), mask = (1 << p) - 1;
    Levels chosen{};
    int64_t chosenIndex = INT64_MAX;
    for (int64_t tile = 0; tile < TileCount; ++tile) {
        if (maxima[tile] != best)
            continue;
        // Places run in the order of the index inside a tile, so the first is the tile's lowest.
        const uint32_t *counters = h.tile(tile);
        int64_t place = 0;
        while (static_cast<int32_t>(counters[place]) != best)
            ++place;
        const Levels at{static_cast<int32_t>((tile >> 8) << p | place >> (2 * p)),
                        static_cast<int32_t>((tile >> 4 & 15) << p | (place >> p & mask)),
                        static_cast<int32_t>((tile & 15) << p | (place & mask))};
        const int64_t index = int64_t{at.c0} << (2 * h.levelBits) | int64_t{at.c1} << h.levelBits | at.c2;
        if (index < chosenIndex) {
            chosenIndex = index;
            chosen = at;
        }
    }
    return chosen;
}

// Sets to 0 every counter within the radius of the levels along each channel, inside the cube,
// then recomputes the maxima of the tiles that changed. A tile without counts, or a page that no
// pixel touched, holds only zeros already.
void clearNeighbourhood(Histogram &h, Levels centre) {
    const int32_t first0 = std::max(centre.c0 - h.radius, 0), last0 = std::min(centre.c0 + h.radius, h.levels() - 1);
    const int32_t first1 = std::max(centre.c1 - h.radius, 0), last1 = std::min(centre.c1 + h.radius, h.levels() - 1);
    const int32_t first2 = std::max(centre.c2 - h.radius, 0), last2 = std::min(centre.c2 + h.radius, h.levels() - 1);
    for (int32_t v0 = first0; v0 <= last0; ++v0) {
        for (int32_t v1 = first1; v1 <= last1; ++v1) {
            for (int32_t v2 = first2; v2 <= last2; ++v2) {
                const int64_t tile = h.tileOf(v0, v1, v2), place = h.placeOf(v0, v1, v2);
                if (h.counts.tileMaxima[tile] == 0)
                    continue;
                if (h.coarse())
                    h.tile(tile)[place] = 0;
                else if (const int64_t i = tile << TileBits | place; h.counts.pagesTouched[i >> PageBits])
                    h.counts.counters[i] = 0;
            }
        }
    }
    // The neighbourhood is narrower than a tile, so it touches at most two tiles a channel.
    for (const int32_t v0 : {first0, last0})
        for (const int32_t v1 : {first1, last1})
            for (const int32_t v2 : {first2, last2})
                if (const int64_t tile = h.tileOf(v0, v1, v2); h.counts.tileMaxima[tile] != 0)
                    h.counts.tileMaxima[tile] = largestInTile(h, tile);
}

// A 6-bit level widened to 8 bits by repeating its two top bits: 0 -> 0, 32 -> 130, 63 -> 255.
uint32_t widened(int32_t level) { return static_cast<uint32_t>((level << 2) | (level >> 4)); }

// Counts `rows` rows from the access's current row on, marking the pages it touches. Bands of
// rows are counted side by side, so an increment is atomic; the counts are the same whatever
// order they come in.
void countBand(PixelAccess access, int32_t rows, Counts &counts) {
    WithPixelFormat(access, [&](auto format) {
        constexpr int32_t Format = decltype(format)::value;
        for (int32_t y = 0; y < rows; ++y, NextRow(access)) {
            const unsigned char *row = access.rowPointer;
            for (int32_t x = 0; x < access.width; ++x) {
                // The word blue | green << 8 | red << 16, its nibbles rearranged into tile and place.
                const uint32_t w = ColourWordIn<Format>(row, x);
                const uint32_t i = (w & 0xF00000) | (w & 0xF000) << 4 | (w & 0xF0) << 8 | (w >> 8 & 0xF00) |
                                   (w >> 4 & 0xF0) | (w & 0xF);
                std::atomic_ref<uint32_t>(counts.counters[i]).fetch_add(1, std::memory_order_relaxed);
                std::atomic_ref<uint8_t>(counts.pagesTouched[i >> PageBits]).store(1, std::memory_order_relaxed);
            }
        }
    });
}

// Counts every pixel, the picture's bands of rows on helper threads and this one, then works out
// the tile maxima. A helper that cannot be started leaves its rows to this thread.
void countColours(const PixelAccess &access, Counts &counts) {
    const int32_t bandRows = (access.height + Bands - 1) / Bands;
    std::thread helpers[Bands - 1];
    int32_t started = 0, counted = 0;
    PixelAccess band = access;
    try {
        for (; started < Bands - 1 && counted + bandRows < access.height; ++started) {
            helpers[started] = std::thread(countBand, band, bandRows, std::ref(counts));
            for (int32_t y = 0; y < bandRows; ++y)
                NextRow(band);
            counted += bandRows;
        }
    } catch (const std::exception &) {
    }
    countBand(band, access.height - counted, counts);
    for (int32_t h = 0; h < started; ++h)
        helpers[h].join();
    const Histogram full{counts, 8, 3};
    for (int64_t tile = 0; tile < TileCount; ++tile)
        counts.tileMaxima[tile] = largestInTile(full, tile);
}

// Each tile's 64 coarse bins, summed from its colours page by page (a page is one level of red
// at 6 bits), over the first counters of its first touched page; the tile maxima become theirs.
void sumCoarseBins(Histogram &coarse) {
    Counts &counts = coarse.counts;
    for (int64_t tile = 0; tile < TileCount; ++tile) {
        if (counts.tileMaxima[tile] == 0)
            continue;
        uint32_t sums[64] = {};
        for (int32_t redLevel = 0; redLevel < PagesPerTile; ++redLevel) {
            const int64_t page = tile * PagesPerTile + redLevel;
            if (!counts.pagesTouched[page])
                continue;
            const uint32_t *counters = counts.counters + (page << PageBits);
            for (int32_t r = 0; r < 4; ++r)
                for (int32_t g = 0; g < 16; ++g)
                    for (int32_t b = 0; b < 16; ++b)
                        sums[redLevel << 4 | (g >> 2) << 2 | (b >> 2)] += counters[r << 8 | g << 4 | b];
        }
        std::copy_n(sums, 64, coarse.tile(tile));
        counts.tileMaxima[tile] = largestInTile(coarse, tile);
    }
}

void chooseEntries(PaletteData &palette, Counts &counts) {
    Histogram full{counts, 8, 3};
    Histogram coarse{counts, 6, 1};
    Levels coarseCentres[CoarseClearings];
    int32_t next = 0;
    const auto choose = [&](uint32_t colour) {
        palette.entries[next] = colour;
        const int32_t r = redOf(colour), g = greenOf(colour), b = blueOf(colour);
        clearNeighbourhood(full, {r, g, b});
        coarseCentres[next++] = {r >> 2, g >> 2, b >> 2};
    };
    for (uint32_t colour : FixedEntries)
        choose(colour);
    for (int32_t n = 0; n < ExactChoices; ++n) {
        const Levels c = largestCounter(full);
        choose(static_cast<uint32_t>(c.c0 << 16 | c.c1 << 8 | c.c2));
    }
    sumCoarseBins(coarse);
    for (const Levels &centre : coarseCentres)
        clearNeighbourhood(coarse, centre);
    while (next < PaletteSize) {
        const Levels bin = largestCounter(coarse);
        clearNeighbourhood(coarse, bin);
        palette.entries[next++] = widened(bin.c0) << 16 | widened(bin.c1) << 8 | widened(bin.c2);
    }
}

}  // namespace

int32_t CreatePicturePalette(RuntimeObject self, RuntimeObject picture) {
    PixelAccess access;
    if (!picture || !OpenPictureForReading(access, picture))
        return 0;
    Counts counts{static_cast<uint32_t *>(std::calloc(size_t{1} << 24, sizeof(uint32_t))),
                  static_cast<int32_t *>(std::calloc(TileCount, sizeof(int32_t))),
                  static_cast<uint8_t *>(std::calloc(PageCount, sizeof(uint8_t)))};
    int32_t result = 0;
    if (counts.counters && counts.tileMaxima && counts.pagesTouched) {
        countColours(access, counts);
        chooseEntries(paletteOf(self), counts);
        result = BuiltEntries;
    }
    std::free(counts.pagesTouched);
    std::free(counts.tileMaxima);
    std::free(counts.counters);
    ClosePixelAccess(access);
    return result;
}

}  // namespace zqm
