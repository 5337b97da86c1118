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
#include <utility>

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

// Floyd-Steinberg error rows: for each channel the errors that the current row received from
// the row above, and those that the next row receives from this one, a value per pixel.
class ErrorRows {
public:
    explicit ErrorRows(int32_t width) {
        const size_t length = static_cast<size_t>(std::max(width, 1));
        for (int c = 0; c < 3; ++c) {
            current_[c] = static_cast<int32_t *>(std::calloc(length, sizeof(int32_t)));
            next_[c] = static_cast<int32_t *>(std::calloc(length, sizeof(int32_t)));
            allocated_ = allocated_ && current_[c] && next_[c];
        }
    }
    ~ErrorRows() {
        for (int c = 0; c < 3; ++c) {
            std::free(current_[c]);
            std::free(next_[c]);
        }
    }
    ErrorRows(const ErrorRows &) = delete;
    ErrorRows &operator=(const ErrorRows &) = delete;

    bool allocated() const { return allocated_; }
    int32_t *current(int channel) const { return current_[channel]; }
    int32_t *next(int channel) const { return next_[channel]; }
    // The next row's errors become the current row's. Every value of a row is written whole
    // (never added to), so the rows swap rather than copy and clear.
    void advance() {
        for (int c = 0; c < 3; ++c)
            std::swap(current_[c], next_[c]);
    }

private:
    int32_t *current_[3] = {};
    int32_t *next_[3] = {};
    bool allocated_ = true;
};

// One channel's shares of the errors along a row, each share divided separately and rounded
// toward zero: 7/16 to the next pixel of the row, and 3/16, 5/16 and 1/16 to the pixels below-left,
// below and below-right. A value below is complete once the pixel right of it has passed on its
// share, so it is written whole one pixel late; shares outside the picture are dropped.
class ChannelSpread {
public:
    explicit ChannelSpread(int32_t *below) : below_(below) {}

    // Passes on pixel x's error; answers the next pixel's share.
    int32_t spread(int32_t x, int32_t e) {
        if (x > 0)
            below_[x - 1] = pending_ + (3 * e) / 16;
        pending_ = belowRight_ + (5 * e) / 16;
        belowRight_ = e / 16;
        return (7 * e) / 16;
    }
    // After the row's last pixel x: what lies below it is complete.
    void finish(int32_t x) { below_[x] = pending_; }

private:
    int32_t *below_;
    int32_t pending_ = 0;     // the value below the previous pixel, short of its 3/16 share
    int32_t belowRight_ = 0;  // the previous pixel's 1/16 share for the value below this one
};

void indexFloydSteinberg(PixelAccess &access, uint8_t *out, NearestEntry &nearest,
                         const PaletteData &palette) {
    ErrorRows errors(access.width);
    if (!errors.allocated())
        return;
    for (int32_t y = 0; y < access.height; ++y, NextRow(access)) {
        const int32_t *receivedR = errors.current(0), *receivedG = errors.current(1), *receivedB = errors.current(2);
        ChannelSpread red(errors.next(0)), green(errors.next(1)), blue(errors.next(2));
        Rgb carry{0, 0, 0};
        for (int32_t x = 0; x < access.width; ++x) {
            const Rgb pixel = PixelAt(access, x);
            const int32_t index = nearest({clampChannel(pixel.r + carry.r + receivedR[x]),
                                           clampChannel(pixel.g + carry.g + receivedG[x]),
                                           clampChannel(pixel.b + carry.b + receivedB[x])});
            *out++ = static_cast<uint8_t>(index);
            const Rgb chosen = entryColour(palette.entries[index]);
            carry = {red.spread(x, pixel.r - chosen.r), green.spread(x, pixel.g - chosen.g),
                     blue.spread(x, pixel.b - chosen.b)};
        }
        if (access.width > 0) {
            red.finish(access.width - 1);
            green.finish(access.width - 1);
            blue.finish(access.width - 1);
        }
        errors.advance();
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
