// The key follows the decoder's own walk through a stream. Before the first scan it accepts only
// a plain run of the segments a decoder expects there; anything else gives no key, so that a file
// is never matched on a reading that the decoder might not share. From the first scan on, every
// byte is kept up to EOI, and EOI is looked for where the decoder meets markers: in coded data
// after a 0xFF that is not stuffing, and between segments that it skips by their length. Where
// the data is malformed the decoder stops with an error or warning before that point, so the key
// holds at least every byte that it reads.
#include "jpegstreams.h"

#include <algorithm>
#include <cstring>

namespace framework::jpeg {

namespace {

constexpr unsigned char Marker = 0xFF;
constexpr unsigned char StartOfImage = 0xD8;
constexpr unsigned char EndOfImage = 0xD9;
constexpr unsigned char StartOfScan = 0xDA;

size_t segmentLength(const unsigned char *at) { return size_t{at[2]} << 8 | at[3]; }

bool isFrameHeader(unsigned char m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// The segments that may come before the first scan: frame headers, tables, the restart interval,
// application segments and comments.
bool isHeaderSegment(unsigned char m) {
    return isFrameHeader(m) || m == 0xC4 || m == 0xCC || m == 0xDB || m == 0xDD ||
           (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
}

// Metadata that the decoder skips by its length without reading it.
bool isSkippedMetadata(unsigned char m) {
    return (m >= 0xE1 && m <= 0xED) || m == 0xEF || m == 0xFE;
}

// Markers that stand alone, without a length: the restart markers and TEM.
bool standsAlone(unsigned char m) { return (m >= 0xD0 && m <= 0xD7) || m == 0x01; }

// Where the stream ends, reading from `at` inside the first scan's coded data: just past EOI,
// or the size when there is none or a segment runs past the end.
size_t endOfStream(const unsigned char *data, size_t size, size_t at) {
    while (at < size) {
        const void *found = std::memchr(data + at, Marker, size - at);
        if (!found)
            return size;
        const size_t p = static_cast<size_t>(static_cast<const unsigned char *>(found) - data);
        if (p + 1 >= size)
            return size;
        const unsigned char m = data[p + 1];
        if (m == EndOfImage)
            return p + 2;
        if (m == 0x00 || standsAlone(m)) {
            at = p + 2;
        } else if (m == Marker) {
            at = p + 1;  // a fill byte before the marker
        } else {
            if (p + 4 > size || segmentLength(data + p) < 2)
                return size;
            at = p + 2 + segmentLength(data + p);
        }
    }
    return size;
}

}  // namespace

std::optional<StreamKey> streamKey(const unsigned char *data, size_t size, size_t begin) {
    if (begin > size || size - begin < 2 || data[begin] != Marker ||
        data[begin + 1] != StartOfImage)
        return std::nullopt;
    StreamKey key{{}, begin, 0};
    // Segments that follow each other in the data stay one piece.
    const auto keep = [&key](size_t offset, size_t length) {
        if (!key.pieces.empty() && key.pieces.back().offset + key.pieces.back().length == offset)
            key.pieces.back().length += length;
        else
            key.pieces.push_back({offset, length});
    };
    keep(begin, 2);
    size_t at = begin + 2;
    while (at + 4 <= size && data[at] == Marker) {
        const unsigned char m = data[at + 1];
        const size_t length = segmentLength(data + at);
        if (length < 2 || length > size - at - 2)
            return std::nullopt;
        if (m == StartOfScan) {
            key.end = endOfStream(data, size, at + 2 + length);
            keep(at, key.end - at);
            return key;
        }
        if (!isHeaderSegment(m))
            return std::nullopt;
        if (!isSkippedMetadata(m))
            keep(at, 2 + length);
        at += 2 + length;
    }
    return std::nullopt;
}

bool sameKey(const unsigned char *a, const StreamKey &keyA, const unsigned char *b,
             const StreamKey &keyB) {
    const auto total = [](const StreamKey &key) {
        size_t bytes = 0;
        for (const StreamKey::Piece &piece : key.pieces)
            bytes += piece.length;
        return bytes;
    };
    if (total(keyA) != total(keyB))
        return false;
    // Walks both lists of pieces at once, comparing as much as both current pieces still hold.
    size_t i = 0, j = 0, doneA = 0, doneB = 0;
    while (i < keyA.pieces.size() && j < keyB.pieces.size()) {
        const StreamKey::Piece &pa = keyA.pieces[i];
        const StreamKey::Piece &pb = keyB.pieces[j];
        const size_t n = std::min(pa.length - doneA, pb.length - doneB);
        if (std::memcmp(a + pa.offset + doneA, b + pb.offset + doneB, n) != 0)
            return false;
        doneA += n;
        doneB += n;
        if (doneA == pa.length)
            ++i, doneA = 0;
        if (doneB == pb.length)
            ++j, doneB = 0;
    }
    return true;
}

std::vector<StreamKey> streamsIn(const unsigned char *data, size_t size, size_t most) {
    static constexpr unsigned char Signature[] = {Marker, StartOfImage, Marker};
    std::vector<StreamKey> streams;
    size_t at = 0;
    while (streams.size() < most) {
        std::optional<StreamKey> key = streamKey(data, size, at);
        if (!key)
            break;
        const size_t end = key->end;
        streams.push_back(std::move(*key));
        const unsigned char *next =
            end < size ? static_cast<const unsigned char *>(
                             memmem(data + end, size - end, Signature, sizeof Signature))
                       : nullptr;
        if (!next)
            break;
        at = static_cast<size_t>(next - data);
    }
    return streams;
}

}  // namespace framework::jpeg
