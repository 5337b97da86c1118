// JPEG streams as the decoder reads them: where one ends, and the bytes its decoding depends on,
// so that two files can be known to decode alike without decoding either.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace framework::jpeg {

// The bytes that decide how a JPEG stream decodes, as pieces of the data it was read from, and
// where the stream lies in that data.
struct StreamKey {
    // SOI, every marker segment before the first scan except the metadata that the decoder skips
    // unread (APP1 to APP13, APP15, COM; APP0 and APP14 tell it the colour space and stay), then
    // everything from the first scan up to and including EOI, or to the end of the data when
    // there is no EOI. The segments left out change nothing in the decoding, and the decoder
    // reads no byte past EOI; yet how it decodes a damaged stream can depend on how many bytes
    // follow EOI (with plenty of input left it takes a faster path that reports less damage).
    // So two streams with the same key bytes decode alike when each ends where its data ends;
    // otherwise the same damaged stream may decode in one file and not in another.
    struct Piece {
        size_t offset;
        size_t length;
    };
    std::vector<Piece> pieces;
    // The offset of its SOI.
    size_t begin = 0;
    // The offset just past the stream's EOI, or the size of the data.
    size_t end = 0;
};

// Whether key a of data a and key b of data b hold the same bytes.
bool sameKey(const unsigned char *a, const StreamKey &keyA, const unsigned char *b,
             const StreamKey &keyB);

// The key of the stream that starts at `begin`; nullopt when what lies before its first scan is
// not a plain sequence of marker segments (no SOI, bytes between segments, a length that does not
// fit), which the decoder reads with warnings, or which might be read otherwise than here.
std::optional<StreamKey> streamKey(const unsigned char *data, size_t size, size_t begin);

// The JPEG streams stored one after another in data, as an MPO file stores its pictures: the
// first at offset 0, each next one at the first SOI signature after the end of the one before.
// Ends at the first stream that streamKey cannot read, or after `most` streams.
std::vector<StreamKey> streamsIn(const unsigned char *data, size_t size, size_t most);

}  // namespace framework::jpeg
