// The four transforms between pictures and index buffers. They read the palette and change
// nothing in it; every picture is opened and closed within the call.
#include "indextransforms.h"

#include "nearestentry.h"
#include "palettecalculator.h"
#include "pixelaccess.h"
#include "runtime.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zqm {
namespace {

// Written for a pixel when no entry is in use: the low byte of the search's -1.
constexpr uint8_t NoEntryIndex = 255;

Rgb entryColour(uint32_t entry) { return {redOf(entry), greenOf(entry), blueOf(entry)}; }

int32_t clampChannel(int32_t value) { return std::clamp(value, 0, 255); }

// A picture open for reading and the index buffer made for it.
struct IndexBuffer {
    PixelAccess access;
    REALobject block;
    uint8_t *bytes;
    int64_t size;
};

// Opens the picture and makes its block; on failure nothing stays open or referenced.
bool beginIndexBuffer(IndexBuffer &buffer, REALobject picture) {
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
REALobject transformPicture(REALobject self, REALobject picture, IndexPixels indexPixels) {
    IndexBuffer buffer;
    if (!beginIndexBuffer(buffer, picture))
        return nullptr;
    const PaletteData &palette = paletteOf(self);
    if (usedEntries(palette) == 0) {
        std::memset(buffer.bytes, NoEntryIndex, static_cast<size_t>(buffer.size));
    } else {
        NearestEntry nearest(palette);
        indexPixels(buffer.access, buffer.bytes, nearest, palette);
    }
    ClosePixelAccess(buffer.access);
    return buffer.block;
}

// ---- the three ways to index a picture ----

void indexPlain(PixelAccess &access, uint8_t *out, NearestEntry &nearest, const PaletteData &) {
    for (int32_t y = 0; y < access.height; ++y, NextRow(access))
        for (int32_t x = 0; x < access.width; ++x)
            *out++ = static_cast<uint8_t>(nearest(PixelAt(access, x)));
}

// The error passed on is the pixel's own value minus its entry, never the adjusted value's.
void indexCarryingError(PixelAccess &access, uint8_t *out, NearestEntry &nearest,
                        const PaletteData &palette) {
    Rgb error{0, 0, 0};
    for (int32_t y = 0; y < access.height; ++y, NextRow(access)) {
        for (int32_t x = 0; x < access.width; ++x) {
            const Rgb pixel = PixelAt(access, x);
            const int32_t index = nearest({clampChannel(pixel.r + error.r),
                                           clampChannel(pixel.g + error.g),
                                           clampChannel(pixel.b + error.b)});
            *out++ = static_cast<uint8_t>(index);
            const Rgb chosen = entryColour(palette.entries[index]);
            error = {pixel.r - chosen.r, pixel.g - chosen.g, pixel.b - chosen.b};
        }
    }
}

// Error rows of one channel: this row's received errors and the next row's, width + 2 values
// each, so that the share below-right of a row's last pixel has a place (it is never read).
struct ChannelRows {
    int32_t *current = nullptr;
    int32_t *next = nullptr;
};

class ErrorRows {
public:
    explicit ErrorRows(int32_t width) {
        const size_t length = static_cast<size_t>(width) + 2;
        for (ChannelRows &rows : channels_) {
            rows.current = static_cast<int32_t *>(std::calloc(length, sizeof(int32_t)));
            rows.next = static_cast<int32_t *>(std::calloc(length, sizeof(int32_t)));
            allocated_ = allocated_ && rows.current && rows.next;
        }
    }
    ~ErrorRows() {
        for (ChannelRows &rows : channels_) {
            std::free(rows.current);
            std::free(rows.next);
        }
    }
    ErrorRows(const ErrorRows &) = delete;
    ErrorRows &operator=(const ErrorRows &) = delete;

    bool allocated() const { return allocated_; }
    ChannelRows &operator[](int channel) { return channels_[channel]; }

    // The next row's errors become the current row's; the next row starts from 0.
    void advance(int32_t width) {
        const size_t bytes = static_cast<size_t>(width) * sizeof(int32_t);
        for (ChannelRows &rows : channels_) {
            std::memcpy(rows.current, rows.next, bytes);
            std::memset(rows.next, 0, bytes);
        }
    }

private:
    ChannelRows channels_[3];
    bool allocated_ = true;
};

// Shares of one pixel's error e, each divided separately and rounded toward zero: 7/16 to the
// next pixel of the row, 3/16, 5/16 and 1/16 to the three below it. Shares outside the picture
// are dropped.
int32_t spreadError(ChannelRows &rows, int32_t x, int32_t e) {
    rows.next[x] += (5 * e) / 16;
    if (x > 0)
        rows.next[x - 1] += (3 * e) / 16;
    rows.next[x + 1] += e / 16;
    return (7 * e) / 16;
}

void indexFloydSteinberg(PixelAccess &access, uint8_t *out, NearestEntry &nearest,
                         const PaletteData &palette) {
    ErrorRows errors(access.width);
    if (!errors.allocated())
        return;
    for (int32_t y = 0; y < access.height; ++y, NextRow(access)) {
        Rgb carry{0, 0, 0};
        for (int32_t x = 0; x < access.width; ++x) {
            const Rgb pixel = PixelAt(access, x);
            const int32_t index = nearest({clampChannel(pixel.r + carry.r + errors[0].current[x]),
                                           clampChannel(pixel.g + carry.g + errors[1].current[x]),
                                           clampChannel(pixel.b + carry.b + errors[2].current[x])});
            *out++ = static_cast<uint8_t>(index);
            const Rgb chosen = entryColour(palette.entries[index]);
            carry = {spreadError(errors[0], x, pixel.r - chosen.r),
                     spreadError(errors[1], x, pixel.g - chosen.g),
                     spreadError(errors[2], x, pixel.b - chosen.b)};
        }
        errors.advance(access.width);
    }
}

}  // namespace

REALobject Transform(REALobject self, REALobject picture) {
    return transformPicture(self, picture, indexPlain);
}

REALobject TransformFastDithering(REALobject self, REALobject picture) {
    return transformPicture(self, picture, indexCarryingError);
}

REALobject TransformBetterDithering(REALobject self, REALobject picture) {
    return transformPicture(self, picture, indexFloydSteinberg);
}

REALobject Transform(REALobject self, REALobject mem, int32_t width, int32_t height) {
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
