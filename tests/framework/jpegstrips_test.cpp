// A picture encoded in strips on several threads and joined with restart markers: the joined file
// must decode, with TurboJPEG and with the toolkit's reader, to exactly the pixels that the file of
// one encoder call decodes to, whatever the picture's size and the strips' height.
#include "framework/folderitem.h"
#include "framework/picture.h"
#include "jpegcodec.h"
#include "samplepictures.h"
#include "tempfolder.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace framework;

namespace {

// Decoded pixels as the program's words, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> words;
};

std::optional<Pixels> decodeWithTurboJpeg(const jpeg::Encoded &file) {
    const tjhandle handle = tjInitDecompress();
    if (!handle)
        return std::nullopt;
    Pixels pixels;
    int subsampling = 0, colourspace = 0;
    bool decoded = tjDecompressHeader3(handle, file.data.get(), file.size, &pixels.width,
                                       &pixels.height, &subsampling, &colourspace) == 0;
    if (decoded) {
        pixels.words.resize(static_cast<size_t>(pixels.width) * pixels.height);
        // A warning (a restart marker out of turn, data that ends early) fails the decode.
        decoded = tjDecompress2(handle, file.data.get(), file.size,
                                reinterpret_cast<unsigned char *>(pixels.words.data()),
                                pixels.width, 0, pixels.height, TJPF_BGRA,
                                TJFLAG_STOPONWARNING) == 0;
    }
    tjDestroy(handle);
    return decoded ? std::optional(pixels) : std::nullopt;
}

std::optional<Pixels> decodeWithToolkit(const jpeg::Encoded &file) {
    QImage image;
    if (!image.loadFromData(QByteArray::fromRawData(reinterpret_cast<const char *>(file.data.get()),
                                                    static_cast<qsizetype>(file.size)),
                            "JPEG"))
        return std::nullopt;
    image.convertTo(QImage::Format_RGB32);
    Pixels pixels{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const uint32_t *>(image.constScanLine(y));
        pixels.words.insert(pixels.words.end(), line, line + image.width());
    }
    return pixels;
}

// Empty when both are the same; otherwise the first few differing pixels and how many differ.
std::string differences(const Pixels &expected, const Pixels &actual) {
    std::ostringstream out;
    if (expected.width != actual.width || expected.height != actual.height) {
        out << "the size is " << actual.width << " x " << actual.height << ", not "
            << expected.width << " x " << expected.height;
        return out.str();
    }
    int64_t differing = 0;
    for (size_t i = 0; i < expected.words.size(); ++i) {
        if (expected.words[i] == actual.words[i])
            continue;
        if (differing++ < 5)
            out << "\n  (" << i % expected.width << ", " << i / expected.width << "): expected "
                << std::hex << expected.words[i] << ", got " << actual.words[i] << std::dec;
    }
    if (differing == 0)
        return "";
    return std::to_string(differing) + " pixels differ:" + out.str();
}

// The restart markers of the entropy-coded data, in file order (0xD0 to 0xD7). Inside that data a
// 0xFF byte of the code is always followed by 0x00, so every other 0xFF starts a marker.
std::vector<int> restartMarkers(const jpeg::Encoded &file) {
    std::vector<int> markers;
    const unsigned char *d = file.data.get();
    size_t at = 2;
    while (at + 4 <= file.size && !(d[at] == 0xFF && d[at + 1] == 0xDA))
        at += 2 + (d[at + 2] << 8 | d[at + 3]);
    for (; at + 1 < file.size; ++at)
        if (d[at] == 0xFF && d[at + 1] >= 0xD0 && d[at + 1] <= 0xD7)
            markers.push_back(d[at + 1]);
    return markers;
}

struct StripCase {
    const char *label;
    int32_t width;
    int32_t height;
    int32_t stripHeight;
    unsigned helpers;
    // The restart markers the joined file must hold: one fewer than the strips, 0 for one call.
    size_t restarts;
};

const StripCase stripCases[] = {
    {"heights a multiple of the strips", 256, 256, 64, 3, 3},
    {"a height that is no multiple of 16", 250, 197, 32, 3, 6},
    {"a width that is no multiple of 16", 333, 200, 48, 2, 4},
    {"a last strip of one row", 100, 33, 16, 2, 2},
    {"many strips cycle through all eight markers", 640, 480, 16, 7, 29},
    {"more strips than threads, all on the calling thread", 200, 160, 16, 0, 9},
    {"one strip as high as the picture is one call", 320, 240, 240, 3, 0},
    {"a strip height no multiple of 16 is one call", 320, 240, 24, 3, 0},
    {"a strip of more than 65535 MCUs is one call", 4096, 4097, 4096, 3, 0},
    {"the photoscope print in strips", 5184, 4195, 48, 7, 87},
};

class EncodeInStrips : public testing::TestWithParam<StripCase> {};

TEST_P(EncodeInStrips, DecodesToThePixelsOfOneEncoderCall) {
    const StripCase &c = GetParam();
    const auto picture = kelvarotest::photoLike(c.width, c.height);
    const std::optional<jpeg::Encoded> whole = jpeg::encodeInStrips(*picture, 0, 0);
    const std::optional<jpeg::Encoded> joined =
        jpeg::encodeInStrips(*picture, c.stripHeight, c.helpers);
    ASSERT_TRUE(whole && joined);
    ASSERT_TRUE(restartMarkers(*whole).empty());

    std::vector<int> expectedMarkers;
    for (size_t i = 0; i < c.restarts; ++i)
        expectedMarkers.push_back(0xD0 + static_cast<int>(i % 8));
    EXPECT_EQ(restartMarkers(*joined), expectedMarkers);

    const std::optional<Pixels> expected = decodeWithTurboJpeg(*whole);
    const std::optional<Pixels> actual = decodeWithTurboJpeg(*joined);
    ASSERT_TRUE(expected);
    ASSERT_TRUE(actual) << "TurboJPEG does not decode the joined file cleanly";
    EXPECT_EQ(differences(*expected, *actual), "") << "decoded with TurboJPEG";

    const std::optional<Pixels> expectedByToolkit = decodeWithToolkit(*whole);
    const std::optional<Pixels> actualByToolkit = decodeWithToolkit(*joined);
    ASSERT_TRUE(expectedByToolkit && actualByToolkit);
    EXPECT_EQ(differences(*expectedByToolkit, *actualByToolkit), "") << "decoded by the toolkit";
}

INSTANTIATE_TEST_SUITE_P(Sizes, EncodeInStrips, testing::ValuesIn(stripCases),
                         [](const testing::TestParamInfo<StripCase> &info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.label))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// What SaveAsJPEG writes for a print, in whatever strips this machine's threads make, decodes to
// the pixels of one encoder call.
TEST(SaveAsJpeg, PrintInStripsDecodesToThePixelsOfOneEncoderCall) {
    const auto picture = kelvarotest::photoLike(5184, 4195);
    kelvarotest::TempFolder folder;
    ASSERT_TRUE(GetFolderItem(folder / "print.jpg", PathModeNative)->SaveAsJPEG(picture));
    const std::string saved = kelvarotest::readFile(folder / "print.jpg");
    jpeg::Encoded file;
    file.data.reset(static_cast<unsigned char *>(tjAlloc(static_cast<int>(saved.size()))));
    ASSERT_TRUE(file.data);
    std::copy(saved.begin(), saved.end(), file.data.get());
    file.size = saved.size();

    const std::optional<jpeg::Encoded> whole = jpeg::encodeInStrips(*picture, 0, 0);
    ASSERT_TRUE(whole);
    const std::optional<Pixels> expected = decodeWithTurboJpeg(*whole);
    const std::optional<Pixels> actual = decodeWithTurboJpeg(file);
    ASSERT_TRUE(expected && actual);
    EXPECT_EQ(differences(*expected, *actual), "");
}

}  // namespace
