// The bytes a JPEG stream's decoding depends on. Two files with the same key are taken to decode
// alike, so every change that the decoder reads must change the key, and only metadata that it
// skips unread may leave it as it is.
#include "jpegcodec.h"
#include "jpegstreams.h"
#include "mpowriter.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <functional>
#include <string>
#include <vector>

using namespace std::string_literals;
using framework::jpeg::sameKey;
using framework::jpeg::StreamKey;
using framework::jpeg::streamKey;
using framework::jpeg::streamsIn;

namespace {

const std::string &baseline() {
    static const std::string jpeg =
        kelvarotest::encodeJpeg(kelvarotest::gradientImage(64, 48, 0), 90);
    return jpeg;
}

const unsigned char *bytesOf(const std::string &s) {
    return reinterpret_cast<const unsigned char *>(s.data());
}

std::optional<StreamKey> keyOf(const std::string &bytes) {
    return streamKey(bytesOf(bytes), bytes.size(), 0);
}

// Whether both have keys, and the same ones.
bool sameKeys(const std::string &a, const std::string &b) {
    const std::optional<StreamKey> keyA = keyOf(a);
    const std::optional<StreamKey> keyB = keyOf(b);
    return keyA && keyB && sameKey(bytesOf(a), *keyA, bytesOf(b), *keyB);
}

std::string segment(unsigned char marker, const std::string &payload) {
    const size_t length = payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           payload;
}

// The offset of the first segment with this marker.
size_t find(const std::string &jpeg, unsigned char marker) {
    return jpeg.find(std::string{'\xFF', static_cast<char>(marker)});
}

std::string afterStart(const std::string &jpeg, const std::string &inserted) {
    return jpeg.substr(0, 2) + inserted + jpeg.substr(2);
}

std::string beforeEnd(const std::string &jpeg, const std::string &inserted) {
    return jpeg.substr(0, jpeg.size() - 2) + inserted + jpeg.substr(jpeg.size() - 2);
}

// The byte `offset` bytes after the start of the first segment with this marker, changed.
std::string changedIn(const std::string &jpeg, unsigned char marker, size_t offset) {
    std::string changed = jpeg;
    changed[find(jpeg, marker) + offset] ^= 0x01;
    return changed;
}

std::string codedDataChanged(const std::string &jpeg) {
    std::string changed = jpeg;
    const size_t scan = find(jpeg, 0xDA);
    changed[scan + (jpeg.size() - scan) / 2] ^= 0x10;
    return changed;
}

struct Variant {
    const char *name;
    std::function<std::string(const std::string &)> make;
    bool sameKey;
};

const Variant variants[] = {
    {"ExifAdded", [](const std::string &j) { return afterStart(j, segment(0xE1, "Exif\0\0MM"s)); },
     true},
    {"MpfIndexAdded", [](const std::string &j) { return afterStart(j, segment(0xE2, "MPF\0II"s)); },
     true},
    {"CommentAdded", [](const std::string &j) { return afterStart(j, segment(0xFE, "camera")); },
     true},
    {"BytesAfterTheEnd", [](const std::string &j) { return j + std::string(300, '\xAB'); }, true},
    {"JfifSegmentChanged", [](const std::string &j) { return changedIn(j, 0xE0, 11); }, false},
    {"AdobeSegmentAdded",
     [](const std::string &j) { return afterStart(j, segment(0xEE, "Adobe\0\x64\0\0\0\0\1"s)); },
     false},
    {"QuantisationTableChanged", [](const std::string &j) { return changedIn(j, 0xDB, 10); },
     false},
    {"HuffmanTableChanged", [](const std::string &j) { return changedIn(j, 0xC4, 8); }, false},
    {"FrameHeaderChanged", [](const std::string &j) { return changedIn(j, 0xC0, 5); }, false},
    {"CodedDataChanged", codedDataChanged, false},
    {"CutShort", [](const std::string &j) { return j.substr(0, j.size() - 200); }, false},
    {"WithoutItsEnd", [](const std::string &j) { return j.substr(0, j.size() - 2); }, false},
};

class StreamKeyOfAVariant : public testing::TestWithParam<Variant> {};

TEST_P(StreamKeyOfAVariant, ChangesExactlyWhenTheDecoderReadsTheChange) {
    const std::string changed = GetParam().make(baseline());
    ASSERT_TRUE(keyOf(changed));
    EXPECT_EQ(sameKeys(baseline(), changed), GetParam().sameKey);
}

INSTANTIATE_TEST_SUITE_P(JpegStreams, StreamKeyOfAVariant, testing::ValuesIn(variants),
                         [](const testing::TestParamInfo<Variant> &info) { return info.param.name; });

struct Unread {
    const char *name;
    std::function<std::string(const std::string &)> make;
};

// Headers that the decoder reads with a warning, or might read otherwise than by plain segment
// lengths, give no key: such a file is only ever matched by decoding it.
const Unread unreadHeaders[] = {
    {"NoStartOfImage", [](const std::string &j) { return j.substr(2); }},
    {"ByteBetweenSegments", [](const std::string &j) { return afterStart(j, "\x01"); }},
    {"FillByteBeforeASegment", [](const std::string &j) { return afterStart(j, "\xFF"); }},
    {"UnknownSegment", [](const std::string &j) { return afterStart(j, segment(0x02, "x")); }},
    {"SegmentLongerThanTheFile",
     [](const std::string &j) { return j.substr(0, find(j, 0xDB) + 3) + "\xFF"; }},
    {"NoScan", [](const std::string &j) { return j.substr(0, find(j, 0xDA)); }},
};

class StreamKeyOfAnUnreadHeader : public testing::TestWithParam<Unread> {};

TEST_P(StreamKeyOfAnUnreadHeader, IsNone) {
    EXPECT_FALSE(keyOf(GetParam().make(baseline())));
}

INSTANTIATE_TEST_SUITE_P(JpegStreams, StreamKeyOfAnUnreadHeader, testing::ValuesIn(unreadHeaders),
                         [](const testing::TestParamInfo<Unread> &info) { return info.param.name; });

// The decoder skips a segment after the scan by its length, so an EOI inside one is not the end:
// what follows it still counts.
TEST(JpegStreams, EndMarkerInsideASegmentAfterTheScanIsNotTheEnd) {
    const std::string one = beforeEnd(baseline(), segment(0xFE, "a\xFF\xD9y"));
    const std::string other = beforeEnd(baseline(), segment(0xFE, "a\xFF\xD9z"));
    ASSERT_TRUE(keyOf(one) && keyOf(other));
    EXPECT_EQ(keyOf(one)->end, one.size());
    EXPECT_FALSE(sameKeys(one, other));
}

TEST(JpegStreams, ProgressiveFileIsReadToItsFinalEndThroughAllItsScans) {
    const kelvarotest::RgbImage image = kelvarotest::gradientImage(64, 48, 1);
    tjhandle encoder = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(encoder, reinterpret_cast<const unsigned char *>(image.pixels.data()),
                          image.width, 0, image.height, TJPF_BGRX, &out, &size, TJSAMP_420, 90,
                          TJFLAG_PROGRESSIVE),
              0);
    const std::string progressive(reinterpret_cast<const char *>(out), size);
    tjFree(out);
    tjDestroy(encoder);

    const std::optional<StreamKey> key = keyOf(progressive);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->end, progressive.size());
    std::string lastScanChanged = progressive;
    lastScanChanged[progressive.size() - 4] ^= 0x10;
    EXPECT_FALSE(sameKeys(progressive, lastScanChanged));
}

// A picture encoded in strips has restart markers between them, RST0 to RST7 over and over. They
// stand alone in the coded data, without a length: the stream goes on after each to its EOI.
TEST(JpegStreams, RestartMarkersNeitherEndTheStreamNorHideItsEnd) {
    const kelvarotest::RgbImage image = kelvarotest::gradientImage(64, 400, 1);
    const framework::Ref<framework::Picture> picture = framework::Picture::New(64, 400, 32);
    std::copy(image.pixels.begin(), image.pixels.end(), picture->pixels());
    const auto encoded = framework::jpeg::encodeInStrips(*picture, 16, 2);
    ASSERT_TRUE(encoded);
    const std::string strips(reinterpret_cast<const char *>(encoded->data.get()), encoded->size);
    for (char restart = '\xD0'; restart <= '\xD7'; ++restart)
        ASSERT_NE(strips.find(std::string{'\xFF', restart}), std::string::npos)
            << "no restart marker " << std::hex << (restart & 0xFF);

    const std::string followed = strips + std::string(300, '\xAB');
    const std::optional<StreamKey> key = keyOf(followed);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->end, strips.size());
    EXPECT_TRUE(sameKeys(strips, followed));

    const std::string other = baseline();
    const std::string mpo = kelvarotest::makeMpo(strips, other);
    const std::vector<StreamKey> streams = streamsIn(bytesOf(mpo), mpo.size(), 8);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].end, streams[1].begin);
    EXPECT_EQ(streams[1].end, mpo.size());
    EXPECT_TRUE(sameKey(bytesOf(mpo), streams[0], bytesOf(strips), *keyOf(strips)));
    EXPECT_TRUE(sameKey(bytesOf(mpo), streams[1], bytesOf(other), *keyOf(other)));
}

TEST(JpegStreams, PicturesOfAnMpoFileAreFoundWithTheKeysOfThePicturesAlone) {
    const std::string first = baseline();
    const std::string second = kelvarotest::encodeJpeg(kelvarotest::gradientImage(64, 48, 2), 90);
    const std::string mpo = kelvarotest::makeMpo(first, second);
    const unsigned char *data = bytesOf(mpo);

    const std::vector<StreamKey> streams = streamsIn(data, mpo.size(), 8);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].begin, 0u);
    EXPECT_EQ(streams[1].end, mpo.size());
    // The pictures carry MPF segments in the MPO file that they do not carry alone.
    EXPECT_TRUE(sameKey(data, streams[0], bytesOf(first), *keyOf(first)));
    EXPECT_TRUE(sameKey(data, streams[1], bytesOf(second), *keyOf(second)));
    EXPECT_FALSE(sameKey(data, streams[0], bytesOf(second), *keyOf(second)));
    EXPECT_EQ(streamsIn(data, mpo.size(), 1).size(), 1u);
}

TEST(JpegStreams, FileThatIsNoJpegHoldsNoStreams) {
    const std::string text = "not a picture at all";
    EXPECT_TRUE(streamsIn(bytesOf(text), text.size(), 8).empty());
}

}  // namespace
