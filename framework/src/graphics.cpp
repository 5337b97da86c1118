// DrawPicture: the rectangles are resolved and clipped here once; then the visible part is either
// copied pixel for pixel (same size) or scaled bilinearly, straight into a picture's rows, or
// into a small image that a canvas's painter copies.
//
// The scaling is our own rather than QPainter's: QPainter holds its samples inside the source
// rectangle it is given, so cutting the destination down to the visible part would change the
// pixels at the cut, and it handles destination rectangles only within int range.
#include "framework/graphics.h"

#include "parallel.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace framework {

namespace {

// One axis of a drawing: the source pixels, all inside the picture, and the destination pixels
// they cover, which may reach outside the target.
struct Span {
    int32_t source;
    int32_t sourceLength;
    int64_t dest;
    int64_t destLength;
};

// Resolves Whole, then clips the source to the picture; the destination loses the same share
// of its length that the source loses, so the part still drawn keeps its place and scale.
std::optional<Span> resolveSpan(int32_t pictureLength, int32_t dest, int32_t destLength,
                                int32_t source, int32_t sourceLength) {
    const int64_t length =
        sourceLength == Graphics::Whole ? int64_t{pictureLength} - source : sourceLength;
    const int64_t destTotal = destLength == Graphics::Whole ? length : destLength;
    if (length <= 0 || destTotal <= 0)
        return std::nullopt;
    const int64_t first = std::max<int64_t>(source, 0);
    const int64_t end = std::min<int64_t>(int64_t{source} + length, pictureLength);
    if (first >= end)
        return std::nullopt;
    const double scale = static_cast<double>(destTotal) / static_cast<double>(length);
    const int64_t destFirst = dest + std::llround(static_cast<double>(first - source) * scale);
    const int64_t destEnd = dest + std::llround(static_cast<double>(end - source) * scale);
    if (destFirst >= destEnd)
        return std::nullopt;
    return Span{static_cast<int32_t>(first), static_cast<int32_t>(end - first), destFirst,
                destEnd - destFirst};
}

// The destination pixels of a span inside [0, bound).
struct Visible {
    int64_t first;
    int64_t end;
    size_t length() const { return static_cast<size_t>(end - first); }
};

std::optional<Visible> visiblePart(const Span &span, int32_t bound) {
    const int64_t first = std::max<int64_t>(span.dest, 0);
    const int64_t end = std::min<int64_t>(span.dest + span.destLength, bound);
    if (first >= end)
        return std::nullopt;
    return Visible{first, end};
}

// Rows of 32-bit pixels: the first pixel and the distance between rows, in pixels.
struct SourcePixels {
    const uint32_t *origin;  // the source rectangle's top left
    size_t stride;
};
struct DestPixels {
    uint32_t *origin;  // the visible destination's top left
    size_t stride;
};

// Rows of a large drawing go to helper threads in parts of about this many pixels, a tenth of a
// millisecond's work or more; a drawing of fewer pixels than two parts stays on the calling thread.
// Every destination row depends on the source alone, so parts can be drawn in any order.
constexpr size_t PartPixels = size_t{1} << 17;

// The visible rows cut into parts; part i is the rows [first(i), end(i)).
struct RowParts {
    size_t rows;
    size_t rowsPerPart;
    size_t count;

    RowParts(const Visible &columns, const Visible &visibleRows)
        : rows(visibleRows.length()),
          rowsPerPart(std::max<size_t>(1, PartPixels / columns.length())),
          count((rows + rowsPerPart - 1) / rowsPerPart) {}
    size_t first(size_t part) const { return part * rowsPerPart; }
    size_t end(size_t part) const { return std::min(rows, (part + 1) * rowsPerPart); }
};

void copyPixels(const SourcePixels &source, const Span &h, const Span &v, const Visible &columns,
                const Visible &rows, const DestPixels &out, Meanwhile meanwhile) {
    const size_t bytes = columns.length() * 4;
    const size_t skip = static_cast<size_t>(columns.first - h.dest);
    const size_t firstRow = static_cast<size_t>(rows.first - v.dest);
    const RowParts parts(columns, rows);
    parallel::forEachPart(parts.count, [&](size_t part) {
        for (size_t j = parts.first(part); j < parts.end(part); ++j)
            std::memcpy(out.origin + j * out.stride,
                        source.origin + (firstRow + j) * source.stride + skip, bytes);
    }, meanwhile);
}

// A destination pixel's place between two source pixels of one axis: their offsets inside the
// source rectangle and the weight of the second, in 1/256.
struct Tap {
    int32_t first;
    int32_t second;
    uint32_t weight;
};

// Samples at pixel centres, held inside the source rectangle at its edges.
std::vector<Tap> tapsFor(const Span &span, const Visible &visible) {
    std::vector<Tap> taps;
    taps.reserve(visible.length());
    const double ratio =
        static_cast<double>(span.sourceLength) / static_cast<double>(span.destLength);
    const double last = span.sourceLength - 1;
    for (int64_t d = visible.first; d < visible.end; ++d) {
        const double at =
            std::clamp((static_cast<double>(d - span.dest) + 0.5) * ratio - 0.5, 0.0, last);
        auto first = static_cast<int32_t>(at);
        auto weight = static_cast<uint32_t>(std::lround((at - first) * 256));
        if (weight == 256) {
            ++first;
            weight = 0;
        }
        taps.push_back({first, std::min(first + 1, span.sourceLength - 1), weight});
    }
    return taps;
}

// All four channels at once, two to a 32-bit product: each lane holds at most 255 * 256 + 128.
uint32_t blend(uint32_t p, uint32_t q, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t rb =
        ((p & 0x00FF00FFu) * keep + (q & 0x00FF00FFu) * weight + 0x00800080u) >> 8 & 0x00FF00FFu;
    const uint32_t ag =
        ((p >> 8 & 0x00FF00FFu) * keep + (q >> 8 & 0x00FF00FFu) * weight + 0x00800080u) &
        0xFF00FF00u;
    return rb | ag;
}

void blendRow(const uint32_t *row, const std::vector<Tap> &taps, uint32_t *out) {
    for (size_t i = 0; i < taps.size(); ++i)
        out[i] = blend(row[taps[i].first], row[taps[i].second], taps[i].weight);
}

// The rows [first, end): each source row is blended across once into one of two row buffers,
// which start empty in every part; every destination row then blends its two buffered rows.
void scaleRows(const SourcePixels &source, const std::vector<Tap> &across,
               const std::vector<Tap> &down, size_t first, size_t end, uint32_t *upper,
               uint32_t *lower, const DestPixels &out) {
    int32_t upperRow = -1, lowerRow = -1;
    const auto sourceRow = [&](int32_t r) {
        return source.origin + static_cast<size_t>(r) * source.stride;
    };
    for (size_t j = first; j < end; ++j) {
        const Tap &tap = down[j];
        if (tap.first != upperRow) {
            if (tap.first == lowerRow) {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            } else {
                blendRow(sourceRow(tap.first), across, upper);
                upperRow = tap.first;
            }
        }
        if (tap.second != lowerRow) {
            blendRow(sourceRow(tap.second), across, lower);
            lowerRow = tap.second;
        }
        uint32_t *line = out.origin + j * out.stride;
        for (size_t i = 0; i < across.size(); ++i)
            line[i] = blend(upper[i], lower[i], tap.weight);
    }
}

void scalePixels(const SourcePixels &source, const Span &h, const Span &v, const Visible &columns,
                 const Visible &rows, const DestPixels &out, Meanwhile meanwhile) {
    const std::vector<Tap> across = tapsFor(h, columns);
    const std::vector<Tap> down = tapsFor(v, rows);
    const RowParts parts(columns, rows);
    const unsigned helpers = parallel::helpersFor(parts.count);
    // Two row buffers for every thread, made here because a helper thread has no way to fail.
    std::vector<uint32_t> buffers((helpers + size_t{1}) * 2 * across.size());
    std::atomic<size_t> pairs{0};
    parallel::Parts next(parts.count);
    parallel::onThreads(helpers, [&] {
        uint32_t *upper = buffers.data() + pairs++ * 2 * across.size();
        while (const std::optional<size_t> part = next.next())
            scaleRows(source, across, down, parts.first(*part), parts.end(*part), upper,
                      upper + across.size(), out);
    }, meanwhile);
}

void render(const SourcePixels &source, const Span &h, const Span &v, const Visible &columns,
            const Visible &rows, const DestPixels &out, Meanwhile meanwhile) {
    if (h.sourceLength == h.destLength && v.sourceLength == v.destLength)
        copyPixels(source, h, v, columns, rows, out, meanwhile);
    else
        scalePixels(source, h, v, columns, rows, out, meanwhile);
}

}  // namespace

Graphics::Graphics(Ref<Picture> target)
    : target_(std::move(target)), width_(target_->Width()), height_(target_->Height()) {}

Graphics::Graphics(QPainter &painter, int32_t width, int32_t height)
    : painter_(&painter), width_(width), height_(height) {}

void Graphics::DrawPicture(const Ref<Picture> &pic, int32_t x, int32_t y, int32_t destWidth,
                           int32_t destHeight, int32_t sourceX, int32_t sourceY,
                           int32_t sourceWidth, int32_t sourceHeight, Meanwhile meanwhile) {
    const Picture &picture = *pic;
    const std::optional<Span> h = resolveSpan(picture.Width(), x, destWidth, sourceX, sourceWidth);
    const std::optional<Span> v =
        resolveSpan(picture.Height(), y, destHeight, sourceY, sourceHeight);
    if (!h || !v)
        return;
    const std::optional<Visible> columns = visiblePart(*h, width_);
    const std::optional<Visible> rows = visiblePart(*v, height_);
    if (!columns || !rows)
        return;

    SourcePixels source{picture.row(v->source) + h->source, static_cast<size_t>(picture.Width())};
    // Drawing a picture into itself would read pixels that the drawing has already replaced.
    std::unique_ptr<uint32_t[]> copy;
    if (&picture == target_.get()) {
        const size_t width = static_cast<size_t>(h->sourceLength);
        copy.reset(new (std::nothrow) uint32_t[width * static_cast<size_t>(v->sourceLength)]);
        if (!copy)
            return;
        for (int32_t r = 0; r < v->sourceLength; ++r)
            std::memcpy(copy.get() + static_cast<size_t>(r) * width,
                        source.origin + static_cast<size_t>(r) * source.stride, width * 4);
        source = {copy.get(), width};
    }

    if (!painter_) {
        render(source, *h, *v, *columns, *rows,
               {target_->row(static_cast<int32_t>(rows->first)) + columns->first,
                static_cast<size_t>(target_->Width())},
               meanwhile);
        return;
    }
    QImage part(static_cast<int>(columns->length()), static_cast<int>(rows->length()),
                QImage::Format_ARGB32);
    if (part.isNull())
        return;
    // Events wait while a canvas paints: a handler that ran now could change what is painted.
    render(
        source, *h, *v, *columns, *rows,
        {reinterpret_cast<uint32_t *>(part.bits()), static_cast<size_t>(part.bytesPerLine() / 4)},
        Meanwhile::HoldEvents);
    // Pictures are paper: a plug-in may leave the alpha byte 0, which must not show as a hole.
    for (int y = 0; y < part.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    painter_->save();
    // Source, not SourceOver: a drawn picture replaces what was there, as it does in a picture.
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->drawImage(QPoint(static_cast<int>(columns->first), static_cast<int>(rows->first)),
                        part);
    painter_->restore();
}

}  // namespace framework
