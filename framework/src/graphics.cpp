// DrawPicture: the rectangles are resolved and clipped here once, then either copied pixel for
// pixel (same size) or scaled smoothly by Qt, into a picture or through a canvas's painter.
#include "framework/graphics.h"

#include "pictureaccess.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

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

// The part of a span's destination inside [0, bound), as a first pixel and an end.
struct Visible {
    int64_t first;
    int64_t end;
};

std::optional<Visible> visiblePart(const Span &span, int32_t bound) {
    const int64_t first = std::max<int64_t>(span.dest, 0);
    const int64_t end = std::min<int64_t>(span.dest + span.destLength, bound);
    if (first >= end)
        return std::nullopt;
    return Visible{first, end};
}

void copyPixels(const QImage &source, Picture &target, const Span &h, const Span &v,
                const Visible &columns, const Visible &rows) {
    const size_t bytes = static_cast<size_t>(columns.end - columns.first) * 4;
    for (int64_t y = rows.first; y < rows.end; ++y) {
        const auto *from = reinterpret_cast<const uint32_t *>(
                               source.constScanLine(static_cast<int>(y - v.dest))) +
                           (columns.first - h.dest);
        std::memcpy(target.row(static_cast<int32_t>(y)) + columns.first, from, bytes);
    }
}

// The source and destination rectangles of the visible part, the source taken inside the view
// of the clipped source rectangle, so that smoothing never reaches pixels outside it.
QRectF visibleSource(const Span &h, const Span &v, const Visible &columns, const Visible &rows) {
    const double sx = static_cast<double>(h.sourceLength) / static_cast<double>(h.destLength);
    const double sy = static_cast<double>(v.sourceLength) / static_cast<double>(v.destLength);
    return QRectF(static_cast<double>(columns.first - h.dest) * sx,
                  static_cast<double>(rows.first - v.dest) * sy,
                  static_cast<double>(columns.end - columns.first) * sx,
                  static_cast<double>(rows.end - rows.first) * sy);
}

QRectF visibleDest(const Visible &columns, const Visible &rows) {
    return QRectF(static_cast<double>(columns.first), static_cast<double>(rows.first),
                  static_cast<double>(columns.end - columns.first),
                  static_cast<double>(rows.end - rows.first));
}

void paint(QPainter &painter, const QImage &source, const Span &h, const Span &v,
           const Visible &columns, const Visible &rows) {
    painter.save();
    // Source, not SourceOver: a drawn picture replaces what was there, alpha included.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(visibleDest(columns, rows), source, visibleSource(h, v, columns, rows));
    painter.restore();
}

}  // namespace

Graphics::Graphics(Ref<Picture> target)
    : target_(std::move(target)), width_(target_->Width()), height_(target_->Height()) {}

Graphics::Graphics(QPainter &painter, int32_t width, int32_t height)
    : painter_(&painter), width_(width), height_(height) {}

void Graphics::DrawPicture(const Ref<Picture> &pic, int32_t x, int32_t y, int32_t destWidth,
                           int32_t destHeight, int32_t sourceX, int32_t sourceY,
                           int32_t sourceWidth, int32_t sourceHeight) {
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

    QImage source = imageView(picture, QRect(h->source, v->source, h->sourceLength, v->sourceLength));
    // Drawing a picture into itself would read pixels that the drawing has already replaced.
    if (&picture == target_.get()) {
        source = source.copy();
        if (source.isNull())
            return;
    }
    if (painter_) {
        paint(*painter_, source, *h, *v, *columns, *rows);
        return;
    }
    if (h->sourceLength == h->destLength && v->sourceLength == v->destLength) {
        copyPixels(source, *target_, *h, *v, *columns, *rows);
        return;
    }
    QImage target = imageView(*target_);
    QPainter painter;
    if (painter.begin(&target))
        paint(painter, source, *h, *v, *columns, *rows);
}

}  // namespace framework
