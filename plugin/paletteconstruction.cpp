// Palette construction from two histograms of the picture's colours: every 24-bit colour
// (16,777,216 counters, 64 MiB) and every colour at 6 bits per channel (262,144 counters,
// 1 MiB), both allocated and freed within the call.
//
// Each choice takes the largest counter, the lowest index of equal ones. Instead of reading every
// counter per choice, the largest counter of each block of counters is kept beside the
// histogram (4096 blocks, 16 KiB, for the one histogram whose choices are running); a choice
// reads the block maxima and one block, and clearing a neighbourhood recomputes the blocks it
// touched. The choices are the same as a scan of every counter would make. The full histogram's
// maxima grow with the counting, so its 64 MiB are never read as a whole.
#include "paletteconstruction.h"

#include "palettecalculator.h"
#include "pixelaccess.h"

#include <algorithm>
#include <cstdlib>

namespace zqm {
namespace {

constexpr int32_t ExactChoices = 16;
constexpr int32_t BuiltEntries = 251;  // what was chosen after the five fixed entries
constexpr uint32_t FixedEntries[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr int64_t BlockCount = 4096;

// Counters indexed by three channels of `channelBits` bits each, the first channel highest.
struct Histogram {
    int channelBits;
    int radius;              // a neighbourhood reaches this far along each channel
    uint32_t *counts;
    int32_t *blockMaxima;    // the largest counter of each block while choices run, else null

    int blockBits() const { return 3 * channelBits - 12; }  // BlockCount blocks
    int64_t index(int32_t c0, int32_t c1, int32_t c2) const {
        return (int64_t{c0} << (2 * channelBits)) | (int64_t{c1} << channelBits) | c2;
    }
};

// Counters are compared as signed 32-bit values.
int32_t counterAt(const Histogram &h, int64_t i) { return static_cast<int32_t>(h.counts[i]); }

int32_t largestInBlock(const Histogram &h, int64_t block) {
    int32_t best = -1;
    const int64_t first = block << h.blockBits(), end = (block + 1) << h.blockBits();
    for (int64_t i = first; i < end; ++i)
        if (counterAt(h, i) > best)
            best = counterAt(h, i);
    return best;
}

void keepBlockMaxima(Histogram &h, int32_t *blockMaxima) {
    h.blockMaxima = blockMaxima;
    for (int64_t block = 0; block < BlockCount; ++block)
        blockMaxima[block] = largestInBlock(h, block);
}

// The index of the largest counter, the lowest of equal ones; index 0 when none is above -1.
int64_t largestCounter(const Histogram &h) {
    int32_t best = -1;
    int64_t bestBlock = -1;
    for (int64_t block = 0; block < BlockCount; ++block) {
        if (h.blockMaxima[block] > best) {
            best = h.blockMaxima[block];
            bestBlock = block;
        }
    }
    if (bestBlock < 0)
        return 0;
    const int64_t first = bestBlock << h.blockBits(), end = (bestBlock + 1) << h.blockBits();
    for (int64_t i = first; i < end; ++i)
        if (counterAt(h, i) == best)
            return i;
    return first;
}

// Sets to 0 every counter within the radius of (c0, c1, c2) along each channel, inside the cube,
// then recomputes the blocks that changed: a run along the last channel lies within one block.
void clearNeighbourhood(Histogram &h, int32_t c0, int32_t c1, int32_t c2) {
    const int32_t levels = 1 << h.channelBits;
    const int32_t first0 = std::max(c0 - h.radius, 0), last0 = std::min(c0 + h.radius, levels - 1);
    const int32_t first1 = std::max(c1 - h.radius, 0), last1 = std::min(c1 + h.radius, levels - 1);
    const int32_t first2 = std::max(c2 - h.radius, 0), last2 = std::min(c2 + h.radius, levels - 1);
    for (int32_t v0 = first0; v0 <= last0; ++v0)
        for (int32_t v1 = first1; v1 <= last1; ++v1)
            for (int32_t v2 = first2; v2 <= last2; ++v2)
                h.counts[h.index(v0, v1, v2)] = 0;
    if (!h.blockMaxima)
        return;
    for (int32_t v0 = first0; v0 <= last0; ++v0) {
        int64_t lastBlock = -1;
        for (int32_t v1 = first1; v1 <= last1; ++v1) {
            const int64_t block = h.index(v0, v1, 0) >> h.blockBits();
            if (block != lastBlock)
                h.blockMaxima[block] = largestInBlock(h, block);
            lastBlock = block;
        }
    }
}

// The exact colour's neighbourhood, and its levels' in the coarse histogram.
void clearAround(Histogram &full, Histogram &coarse, uint32_t colour) {
    const int32_t r = redOf(colour), g = greenOf(colour), b = blueOf(colour);
    clearNeighbourhood(full, r, g, b);
    clearNeighbourhood(coarse, r >> 2, g >> 2, b >> 2);
}

// A 6-bit level widened to 8 bits by repeating its two top bits: 0 -> 0, 32 -> 130, 63 -> 255.
uint32_t widened(int64_t level) { return static_cast<uint32_t>((level << 2) | (level >> 4)); }

// Counts every pixel in both histograms; the full histogram's block maxima, all 0 before, keep up.
// Its counters lie all over 64 MiB, so the counter of a pixel further along the row is fetched
// while this one is counted.
void countColours(PixelAccess &access, Histogram &full, Histogram &coarse) {
    constexpr int32_t lookAhead = 16;
    for (int32_t y = 0; y < access.height; ++y, NextRow(access)) {
        for (int32_t x = 0; x < access.width; ++x) {
            if (x + lookAhead < access.width) {
                const Rgb ahead = PixelAt(access, x + lookAhead);
                __builtin_prefetch(full.counts + full.index(ahead.r, ahead.g, ahead.b), 1);
            }
            const Rgb c = PixelAt(access, x);
            const int64_t i = full.index(c.r, c.g, c.b);
            const auto counted = static_cast<int32_t>(++full.counts[i]);
            int32_t &blockMaximum = full.blockMaxima[i >> full.blockBits()];
            blockMaximum = std::max(blockMaximum, counted);
            ++coarse.counts[coarse.index(c.r >> 2, c.g >> 2, c.b >> 2)];
        }
    }
}

// The full histogram comes with its block maxima; the coarse one's are made when its turn comes.
void chooseEntries(PaletteData &palette, Histogram &full, Histogram &coarse) {
    int32_t next = 0;
    for (uint32_t colour : FixedEntries) {
        palette.entries[next++] = colour;
        clearAround(full, coarse, colour);
    }
    for (int32_t n = 0; n < ExactChoices; ++n) {
        const auto colour = static_cast<uint32_t>(largestCounter(full));
        palette.entries[next++] = colour;
        clearAround(full, coarse, colour);
    }
    keepBlockMaxima(coarse, full.blockMaxima);
    full.blockMaxima = nullptr;
    while (next < PaletteSize) {
        const int64_t bin = largestCounter(coarse);
        const int64_t r = bin >> 12, g = (bin >> 6) & 63, b = bin & 63;
        clearNeighbourhood(coarse, static_cast<int32_t>(r), static_cast<int32_t>(g), static_cast<int32_t>(b));
        palette.entries[next++] = (widened(r) << 16) | (widened(g) << 8) | widened(b);
    }
}

}  // namespace

int32_t CreatePicturePalette(REALobject self, REALobject picture) {
    PixelAccess access;
    if (!picture || !OpenPictureForReading(access, picture))
        return 0;
    Histogram coarse{6, 1, static_cast<uint32_t *>(std::calloc(size_t{1} << 18, sizeof(uint32_t))), nullptr};
    Histogram full{8, 3, static_cast<uint32_t *>(std::calloc(size_t{1} << 24, sizeof(uint32_t))), nullptr};
    auto *blockMaxima = static_cast<int32_t *>(std::calloc(BlockCount, sizeof(int32_t)));
    int32_t result = 0;
    if (coarse.counts && full.counts && blockMaxima) {
        full.blockMaxima = blockMaxima;
        countColours(access, full, coarse);
        chooseEntries(paletteOf(self), full, coarse);
        result = BuiltEntries;
    }
    std::free(blockMaxima);
    std::free(full.counts);
    std::free(coarse.counts);
    ClosePixelAccess(access);
    return result;
}

}  // namespace zqm
