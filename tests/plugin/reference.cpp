// The oracle: deliberately the slow, literal way.
#include "reference.h"

#include <algorithm>

namespace plugintest::reference {
namespace {

// Channel bytes of a 0xAARRGGBB word. The alpha byte is never read, so pixels that differ only in
// alpha give the same index.
int32_t red(uint32_t c) { return (c >> 16) & 255; }
int32_t green(uint32_t c) { return (c >> 8) & 255; }
int32_t blue(uint32_t c) { return c & 255; }

// Searches the first min(count, 256) entries in a line, by squared RGB distance. For entries
// {0x000000, 0xFFFFFF} and pixel (200, 200, 200) the distances are 120000 and 9075, so index 1
// wins.
int32_t nearest(const std::vector<uint32_t> &entries, int32_t count, int32_t r, int32_t g, int32_t b) {
    // 0xFFFFFF exceeds the largest possible distance, 3 * 255 * 255 = 195075, so the first
    // searched entry always replaces it. -1 remains only when count is 0 or less.
    int32_t best = 0xFFFFFF, bestIndex = -1;
    for (int32_t i = 0; i < std::min(count, 256); ++i) {
        const uint32_t e = entries[i];
        const int32_t d = (red(e) - r) * (red(e) - r) + (green(e) - g) * (green(e) - g) + (blue(e) - b) * (blue(e) - b);
        // Strict less-than keeps the lowest index among equally near entries.
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

int32_t clamp255(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

// Plain searches each raw pixel. CarryError adds the previous pixel's error. FloydSteinberg adds
// the 7/16 share from the left plus the shares spread down from the row above. Each sum is clamped
// to 0..255 before the search.
std::vector<uint8_t> indexes(const std::vector<uint32_t> &pixels, int32_t width, int32_t height,
                             const std::vector<uint32_t> &entries, int32_t count, Method method) {
    std::vector<uint8_t> out;
    // These are declared outside both loops, so CarryError's error passes from a row's last pixel
    // to the next row's first.
    int32_t eR = 0, eG = 0, eB = 0;
    // Rows are width + 2 long so the below-right share of the last column stays in bounds. That
    // spare slot is never read back.
    std::vector<int32_t> cur[3], nxt[3];
    for (int c = 0; c < 3; ++c) {
        cur[c].assign(width + 2, 0);
        nxt[c].assign(width + 2, 0);
    }
    for (int32_t y = 0; y < height; ++y) {
        int32_t cR = 0, cG = 0, cB = 0;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * width + x];
            const int32_t R = red(p), G = green(p), B = blue(p);
            int32_t i;
            if (method == Method::Plain)
                i = nearest(entries, count, R, G, B);
            else if (method == Method::CarryError)
                i = nearest(entries, count, clamp255(R + eR), clamp255(G + eG), clamp255(B + eB));
            else
                i = nearest(entries, count, clamp255(R + cR + cur[0][x]), clamp255(G + cG + cur[1][x]),
                            clamp255(B + cB + cur[2][x]));
            // An index of -1 is stored as byte 255 and spreads no error, so the previous error
            // stays in place.
            out.push_back(static_cast<uint8_t>(i));
            if (i < 0)
                continue;
            const uint32_t e = entries[i];
            // The error is taken from the pixel as read, not from the adjusted value that chose
            // the entry.
            eR = R - red(e), eG = G - green(e), eB = B - blue(e);
            const int32_t errors[3] = {eR, eG, eB};
            int32_t carries[3];
            for (int c = 0; c < 3; ++c) {
                const int32_t err = errors[c];
                // Integer division truncates toward zero, so the shares can sum to less than the
                // error. For err = 10 they are 3, 1 and 0 below and 4 to the right, 8 in all.
                nxt[c][x] += (5 * err) / 16;
                // The first column has no below-left neighbour, so that share is dropped.
                if (x > 0)
                    nxt[c][x - 1] += (3 * err) / 16;
                nxt[c][x + 1] += err / 16;
                carries[c] = (7 * err) / 16;
            }
            // These reset to 0 at each row start, so the rightward share never wraps to the next
            // row.
            cR = carries[0], cG = carries[1], cB = carries[2];
        }
        // The spread row becomes the current one, and its first width slots are cleared for the
        // next row.
        for (int c = 0; c < 3; ++c) {
            std::copy(nxt[c].begin(), nxt[c].begin() + width, cur[c].begin());
            std::fill(nxt[c].begin(), nxt[c].begin() + width, 0);
        }
    }
    return out;
}

namespace {

// Zeroes the exact-colour counters within 3 levels on each channel (a 7x7x7 cube clipped at 0 and
// 255). Near neighbours of a chosen colour then cannot be chosen later.
void clearFull(std::vector<uint32_t> &full, int32_t R, int32_t G, int32_t B) {
    for (int32_t r = R - 3; r <= R + 3; ++r)
        for (int32_t g = G - 3; g <= G + 3; ++g)
            for (int32_t b = B - 3; b <= B + 3; ++b)
                if (r >= 0 && r < 256 && g >= 0 && g < 256 && b >= 0 && b < 256)
                    full[(r << 16) | (g << 8) | b] = 0;
}

// Does the same on the 64-level bins, one bin each way.
void clearCoarse(std::vector<uint32_t> &coarse, int32_t R, int32_t G, int32_t B) {
    for (int32_t r = R - 1; r <= R + 1; ++r)
        for (int32_t g = G - 1; g <= G + 1; ++g)
            for (int32_t b = B - 1; b <= B + 1; ++b)
                if (r >= 0 && r < 64 && g >= 0 && g < 64 && b >= 0 && b < 64)
                    coarse[(r << 12) | (g << 6) | b] = 0;
}

// Strict greater-than picks the lowest index on ties. Because best starts at -1, an all-zero table
// yields index 0, which both choosing loops turn into black.
size_t largest(const std::vector<uint32_t> &counts) {
    int32_t best = -1;
    size_t bestIndex = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (static_cast<int32_t>(counts[i]) > best) {
            best = static_cast<int32_t>(counts[i]);
            bestIndex = i;
        }
    }
    return bestIndex;
}

// Spreads a 6-bit level over 0..255 by repeating its top bits: 63 gives 252 | 3 = 255, 32 gives
// 128 | 2 = 130, and 0 stays 0.
uint32_t widen(uint32_t level) { return (level << 2) | (level >> 4); }

}  // namespace

// Counts pixels per exact colour and per bin, then picks 5 fixed colours, the 16 most frequent
// exact colours and the 235 most populous bins. Each pick clears its neighbourhood in both tables.
std::vector<uint32_t> palette(const std::vector<uint32_t> &pixels) {
    std::vector<uint32_t> full(1 << 24, 0), coarse(1 << 18, 0), entries;
    for (uint32_t p : pixels) {
        ++full[p & 0xFFFFFF];
        ++coarse[(red(p) >> 2) << 12 | (green(p) >> 2) << 6 | (blue(p) >> 2)];
    }
    auto choose = [&](uint32_t colour) {
        entries.push_back(colour);
        clearFull(full, red(colour), green(colour), blue(colour));
        clearCoarse(coarse, red(colour) >> 2, green(colour) >> 2, blue(colour) >> 2);
    };
    // The fixed colours go first, so picture colours near them are cleared before any count-based
    // pick.
    for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu})
        choose(colour);
    for (int n = 0; n < 16; ++n)
        choose(static_cast<uint32_t>(largest(full)));
    while (entries.size() < 256) {
        const auto bin = static_cast<uint32_t>(largest(coarse));
        const uint32_t r = bin >> 12, g = (bin >> 6) & 63, b = bin & 63;
        coarse[bin] = 0;
        clearCoarse(coarse, static_cast<int32_t>(r), static_cast<int32_t>(g), static_cast<int32_t>(b));
        // Stores the bin's widened lower corner, not its centre: bin level 10 gives 40.
        entries.push_back(widen(r) << 16 | widen(g) << 8 | widen(b));
    }
    return entries;
}

}  // namespace plugintest::reference
