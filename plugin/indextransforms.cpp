// The four transforms between pictures and index buffers. They read the palette and change
// nothing in it; every picture is opened and closed within the call.
#include "indextransforms.h"

#include "nearestentry.h"
#include "palettecalculator.h"
#include "pixelaccess.h"
#include "runtime.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zqm {
namespace {

// Written for a pixel when no entry is in use: the low byte of the search's -1.
constexpr uint8_t NoEntryIndex = 255;

Rgb entryColour(uint32_t entry) { return {redOf(entry), greenOf(entry), blueOf(entry)}; }

// A picture open for reading and the index buffer made for it.
struct IndexBuffer {
    PixelAccess access;
    RuntimeObject block;
    uint8_t *bytes;
    int64_t size;
};

// Opens the picture and makes its block; on failure nothing stays open or referenced.
bool beginIndexBuffer(IndexBuffer &buffer, RuntimeObject picture) {
    if (!OpenPictureForReading(buffer.access, picture))
        return false;
    const PixelAccess &access = buffer.access;
    buffer.size = int64_t{access.width} * access.height;
    const bool sizeFits = access.width >= 0 && access.height >= 0 && buffer.size <= INT32_MAX;
    buffer.block = sizeFits ? runtime::newMemoryBlock(static_cast<int32_t>(buffer.size)) : nullptr;
    buffer.bytes = buffer.block && buffer.size > 0
                       ? static_cast<uint8_t *>(runtime::memoryBlockPointer(buffer.block))
                       : nullptr;
    if (buffer.block && (buffer.bytes || buffer.size == 0))
        return true;
    if (buffer.block)
        runtime::unlockObject(buffer.block);
    ClosePixelAccess(buffer.access);
    return false;
}

// Runs the indexing over the open picture, or fills the buffer when no entry is in use.
template <typename IndexPixels>
RuntimeObject transformPicture(RuntimeObject self, RuntimeObject picture, IndexPixels indexPixels) {
    IndexBuffer buffer;
    if (!beginIndexBuffer(buffer, picture))
        return nullptr;
    const PaletteData &palette = paletteOf(self);
    if (usedEntries(palette) == 0) {
        if (buffer.size > 0)
            std::memset(buffer.bytes, NoEntryIndex, static_cast<size_t>(buffer.size));
    } else {
        NearestEntry nearest(palette);
        indexPixels(buffer.access, buffer.bytes, nearest, palette);
    }
    ClosePixelAccess(buffer.access);
    return buffer.block;
}

// ---- the three ways to index a picture ----
//
// Colours travel as 16-bit lanes blue, green, red, 0 (the lanes above are 0 or not read), so that
// one instruction works on all three channels. Adding an error and limiting the sum to 0..255 is
// a saturating pack to bytes, which also gives the colour word that the search takes.

__m128i lanesOf(uint32_t word) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(word)), _mm_setzero_si128()); }

// Every entry's colour as lanes, for the error that a pixel leaves.
class EntryLanes {
public:
    explicit EntryLanes(const PaletteData &palette) {
        for (int32_t i = 0; i < PaletteSize; ++i) {
            const uint32_t entry = palette.entries[i];
            lanes_[i][0] = static_cast<int16_t>(blueOf(entry));
            lanes_[i][1] = static_cast<int16_t>(greenOf(entry));
            lanes_[i][2] = static_cast<int16_t>(redOf(entry));
            lanes_[i][3] = 0;
        }
    }
    __m128i operator[](int32_t index) const { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(lanes_[index])); }

private:
    alignas(16) int16_t lanes_[PaletteSize][4];
};

// The search for an adjusted colour: its channels limited to 0..255, as a word and as lanes.
int32_t nearestTo(NearestEntry &nearest, __m128i adjusted) {
    const __m128i packed = _mm_packus_epi16(adjusted, _mm_setzero_si128());
    return nearest(static_cast<uint32_t>(_mm_cvtsi128_si32(packed)), _mm_unpacklo_epi8(packed, _mm_setzero_si128()));
}

void indexPlain(PixelAccess &access, uint8_t *out, NearestEntry &nearest, const PaletteData &) {
    WithPixelFormat(access, [&](auto format) {
        constexpr int32_t Format = decltype(format)::value;
        for (int32_t y = 0; y < access.height; ++y, NextRow(access)) {
            const unsigned char *row = access.rowPointer;
            for (int32_t x = 0; x < access.width; ++x) {
                const uint32_t word = ColourWordIn<Format>(row, x);
                *out++ = static_cast<uint8_t>(nearest(word, lanesOf(word)));
            }
        }
    });
}

// The error passed on is the pixel's own value minus its entry, never the adjusted value's.
void indexCarryingError(PixelAccess &access, uint8_t *out, NearestEntry &nearest, const PaletteData &palette) {
    const EntryLanes colours(palette);
    WithPixelFormat(access, [&](auto format) {
        constexpr int32_t Format = decltype(format)::value;
        __m128i error = _mm_setzero_si128();
        for (int32_t y = 0; y < access.height; ++y, NextRow(access)) {
            const unsigned char *row = access.rowPointer;
            for (int32_t x = 0; x < access.width; ++x) {
                const __m128i pixel = lanesOf(ColourWordIn<Format>(row, x));
                const int32_t index = nearestTo(nearest, _mm_add_epi16(pixel, error));
                *out++ = static_cast<uint8_t>(index);
                error = _mm_sub_epi16(pixel, colours[index]);
            }
        }
    });
}

// ---- Floyd-Steinberg ----
//
// A pixel waits for the error of the pixel left of it, which waits for a search: one row alone
// keeps the processor waiting most of the time. A pixel also takes shares from the three pixels
// above it, so the row below can run two pixels behind the row above; RowsInFlight rows run
// together that way, and the processor works on their searches side by side. Every pixel still
// gets exactly what it gets when the rows run one after another.
//
// A pixel's error is split into shares, each rounded toward zero as a signed division rounds:
// 1/16, 3/16 and 5/16 wait in the pixel's record of its row's shares for the row below, 7/16
// goes to the next pixel. A row's records have an empty one on each side, so that the shares a
// row's first and last pixels would take from outside the picture are 0.

constexpr int32_t RowsInFlight = 4;
constexpr int32_t RowLag = 2;           // a row runs this many pixels behind the row above
constexpr int64_t ShareLanes = 12;      // per pixel: 1/16, 3/16 and 5/16 of its error, 4 lanes each

// (v x k) / 16 per lane, rounded toward zero, for the factors k in `factors`.
__m128i sixteenths(__m128i v, __m128i factors) {
    const __m128i product = _mm_mullo_epi16(v, factors);
    return _mm_srai_epi16(_mm_add_epi16(product, _mm_and_si128(_mm_srai_epi16(product, 15), _mm_set1_epi16(15))), 4);
}

// One row's share records for each of RowsInFlight + 1 rows: the rows in flight and the row
// above the first of them. Row y keeps its shares in ring place y mod (RowsInFlight + 1).
class ShareRows {
public:
    explicit ShareRows(int32_t width)
        : stride_((int64_t{width} + 2) * ShareLanes),
          shares_(static_cast<int16_t *>(std::calloc(static_cast<size_t>(stride_ * (RowsInFlight + 1)), sizeof(int16_t)))) {}
    ~ShareRows() { std::free(shares_); }
    ShareRows(const ShareRows &) = delete;
    ShareRows &operator=(const ShareRows &) = delete;

    bool allocated() const { return shares_ != nullptr; }
    // Pixel 0's record of row y's shares; y = -1 is the row above the picture, all 0.
    int16_t *row(int32_t y) const {
        return shares_ + (int64_t{y} + RowsInFlight + 1) % (RowsInFlight + 1) * stride_ + ShareLanes;
    }

private:
    int64_t stride_;
    int16_t *shares_;
};

struct RowInFlight {
    const unsigned char *pixels;
    uint8_t *out;
    const int16_t *above;  // the shares of the row above
    int16_t *own;          // this row's shares, for the row below
    __m128i carry;         // 7/16 of the last pixel's error
};

template <int32_t Format>
inline void ditherPixel(RowInFlight &row, int32_t x, NearestEntry &nearest, const EntryLanes &colours) {
    const __m128i pixel = lanesOf(ColourWordIn<Format>(row.pixels, x));
    const int16_t *above = row.above + ShareLanes * x;
    const auto lanesAt = [](const int16_t *p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)); };
    // 1/16 from above-left, 5/16 from above, 3/16 from above-right.
    const __m128i received = _mm_add_epi16(_mm_add_epi16(lanesAt(above - ShareLanes), lanesAt(above + 8)),
                                           lanesAt(above + ShareLanes + 4));
    const int32_t index = nearestTo(nearest, _mm_add_epi16(_mm_add_epi16(pixel, received), row.carry));
    row.out[x] = static_cast<uint8_t>(index);
    const __m128i error = _mm_sub_epi16(pixel, colours[index]);
    const __m128i twice = _mm_unpacklo_epi64(error, error);
    const __m128i oneThree = sixteenths(twice, _mm_setr_epi16(1, 1, 1, 1, 3, 3, 3, 3));
    const __m128i fiveSeven = sixteenths(twice, _mm_setr_epi16(5, 5, 5, 5, 7, 7, 7, 7));
    int16_t *own = row.own + ShareLanes * x;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(own), oneThree);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(own + 8), fiveSeven);
    row.carry = _mm_unpackhi_epi64(fiveSeven, _mm_setzero_si128());
}

// Row k works on pixel i - RowLag x k at step i; it needs the row above's shares up to pixel
// x + 1, which that row left one step before.
template <int32_t Format, int32_t Rows>
void ditherRows(RowInFlight *rows, int32_t width, NearestEntry &nearest, const EntryLanes &colours) {
    const int32_t steps = width + RowLag * (Rows - 1);
    for (int32_t i = 0; i < steps; ++i) {
        for (int32_t k = 0; k < Rows; ++k) {
            const int32_t x = i - RowLag * k;
            if (x >= 0 && x < width)
                ditherPixel<Format>(rows[k], x, nearest, colours);
        }
    }
}

void indexFloydSteinberg(PixelAccess &access, uint8_t *out, NearestEntry &nearest, const PaletteData &palette) {
    const int32_t width = access.width;
    ShareRows shares(width);
    if (!shares.allocated())
        return;
    const EntryLanes colours(palette);
    WithPixelFormat(access, [&](auto format) {
        constexpr int32_t Format = decltype(format)::value;
        for (int32_t first = 0; first < access.height; first += RowsInFlight) {
            const int32_t count = std::min(RowsInFlight, access.height - first);
            RowInFlight rows[RowsInFlight];
            for (int32_t k = 0; k < count; ++k, NextRow(access)) {
                const int32_t y = first + k;
                rows[k] = {access.rowPointer, out + int64_t{y} * width, shares.row(y - 1), shares.row(y),
                           _mm_setzero_si128()};
            }
            switch (count) {
            case 1:
                ditherRows<Format, 1>(rows, width, nearest, colours);
                break;
            case 2:
                ditherRows<Format, 2>(rows, width, nearest, colours);
                break;
            case 3:
                ditherRows<Format, 3>(rows, width, nearest, colours);
                break;
            default:
                ditherRows<Format, RowsInFlight>(rows, width, nearest, colours);
                break;
            }
        }
    });
}

}  // namespace

RuntimeObject Transform(RuntimeObject self, RuntimeObject picture) {
    return transformPicture(self, picture, indexPlain);
}

RuntimeObject TransformFastDithering(RuntimeObject self, RuntimeObject picture) {
    return transformPicture(self, picture, indexCarryingError);
}

RuntimeObject TransformBetterDithering(RuntimeObject self, RuntimeObject picture) {
    return transformPicture(self, picture, indexFloydSteinberg);
}

RuntimeObject Transform(RuntimeObject self, RuntimeObject mem, int32_t width, int32_t height) {
    if (!mem)
        return nullptr;
    const auto *indexes = static_cast<const uint8_t *>(runtime::memoryBlockPointer(mem));
    const int64_t size = runtime::memoryBlockSize(mem);
    if (!indexes || (size >= 0 && size < int64_t{width} * height))
        return nullptr;
    PixelAccess access;
    if (!CreatePictureForWriting(access, width, height))
        return nullptr;
    // Every byte maps to its own entry, whatever Count says.
    Rgb colours[PaletteSize];
    const PaletteData &palette = paletteOf(self);
    for (int32_t k = 0; k < PaletteSize; ++k)
        colours[k] = entryColour(palette.entries[k]);
    for (int32_t y = 0; y < height; ++y, NextRow(access))
        for (int32_t x = 0; x < width; ++x)
            SetPixel(access, x, colours[*indexes++]);
    return FinishPictureForWriting(access);
}

}  // namespace zqm
