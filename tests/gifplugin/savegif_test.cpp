// The file SaveAsGIFZQM writes, read back with giflib and with ImageMagick: the screen and its
// table, the loop and control extensions, and each frame's size, table and indexes.
#include "gifobjects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string_view>

namespace gifplugintest {
namespace {

// A decoded extension block reduced to its function code and bytes; the defaulted == lets whole
// lists of them be compared with EXPECT_EQ.
struct Extension {
    int function;
    std::vector<uint8_t> bytes;
    bool operator==(const Extension &) const = default;
};

// Copies a frame's extension blocks in file order, each with its ByteCount bytes, so they can be
// compared after the decoded GIF is gone.
std::vector<Extension> extensionsOf(const SavedImage &image) {
    std::vector<Extension> extensions;
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock &e = image.ExtensionBlocks[i];
        extensions.push_back({e.Function, std::vector<uint8_t>(e.Bytes, e.Bytes + e.ByteCount)});
    }
    return extensions;
}

std::vector<uint8_t> pixelsOf(const SavedImage &image) {
    // Width x Height bytes, one index per pixel in rows of Width; a 5x3 frame gives 15 bytes.
    const size_t count = static_cast<size_t>(image.ImageDesc.Width * image.ImageDesc.Height);
    return std::vector<uint8_t>(image.RasterBits, image.RasterBits + count);
}

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// What the command writes to its standard output and error; empty after a failure, which the test
// reports.
std::string run(const std::string &command) {
    // 2>&1 folds the tool's error output into what is read, so a failure message shows both.
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return "";
    }
    std::string output;
    char buffer[4096];
    // fread answers 0 at the end of the output, which ends the loop.
    while (const size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    // pclose answers the command's exit status; any nonzero status fails the test and the output
    // is dropped.
    const int status = pclose(pipe);
    if (status != 0) {
        ADD_FAILURE() << command << " failed with " << status << ":\n" << output;
        return "";
    }
    return output;
}

// A graphic control extension as GIF89a lays it out: packed byte 0 (no disposal, no transparency),
// a little-endian delay of 0x32, which is 50 hundredths, then transparent index 0.
const Extension controlExtension{GRAPHICS_EXT_FUNC_CODE, {0x00, 0x32, 0x00, 0x00}};

// Two frames of different sizes and palettes, built and saved once as the program does it, with
// the loop sub-block bytes FF FF 00 that the program puts there.
class TwoFrameGif : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A function-local static, so the folder and the saved file outlive this call and serve
        // every test of the suite.
        static kelvarotest::TempFolder folder;
        path = folder / "x.mpo.gif";
        GifBuilder builder;
        builder.addLoopExtension({0xFF, 0xFF, 0x00});
        for (const FrameSize &size : sizes) {
            // The frame's position in sizes: 0 for 6x4 and 1 for 5x3. It seeds the indexes and,
            // plus one, the palette, so frame 0 gets palette 1 and frame 1 palette 2.
            const int seed = static_cast<int>(&size - sizes);
            builder.addFrame({blockOf(indexesFor(size.width, size.height, seed)), size.width,
                              size.height, makePalette(seed + 1)});
        }
        // The screen takes the first frame's size and palette 1, which the first test then reads
        // back as the global table.
        builder.setScreen(6, 4, makePalette(1));
        saved = builder.saveAs(path);
    }

    // Stops each test at once when the shared save failed, rather than decoding a missing file.
    void SetUp() override { ASSERT_TRUE(saved); }

    struct FrameSize {
        int width, height;
    };
    static constexpr FrameSize sizes[] = {{6, 4}, {5, 3}};
    static inline std::string path;
    static inline bool saved = false;
};

// The first six bytes of a GIF are its signature and version.
TEST_F(TwoFrameGif, isAGif89aWithTheScreenSizeAndTheFirstPaletteAsGlobalTable) {
    EXPECT_EQ(kelvarotest::readFile(path).substr(0, 6), "GIF89a");
    Decoded gif = decode(path);
    EXPECT_EQ(gif->SWidth, 6);
    EXPECT_EQ(gif->SHeight, 4);
    EXPECT_EQ(coloursOf(gif->SColorMap), paletteColours(1));
    EXPECT_EQ(gif->ImageCount, 2);
}

TEST_F(TwoFrameGif, loopsForeverAndDelaysEveryFrameByFiftyHundredths) {
    Decoded gif = decode(path);
    ASSERT_EQ(gif->ImageCount, 2);
    // The loop block comes as two records: the NETSCAPE2.0 application identifier, then its
    // sub-block with id 1 and a little-endian loop count of 0, meaning forever; the builder's FF
    // FF 00 does not reach the file.
    const std::vector<Extension> first = {
        {APPLICATION_EXT_FUNC_CODE, bytesOf("NETSCAPE2.0")},
        {CONTINUE_EXT_FUNC_CODE, {0x01, 0x00, 0x00}},
        controlExtension,
    };
    EXPECT_EQ(extensionsOf(gif->SavedImages[0]), first);
    EXPECT_EQ(extensionsOf(gif->SavedImages[1]), std::vector<Extension>{controlExtension});
    // giflib keeps extensions that follow the last frame here, so a count of 0 means none trail
    // it.
    EXPECT_EQ(gif->ExtensionBlockCount, 0);
}

TEST_F(TwoFrameGif, eachFrameHasItsSizeItsOwnTableAndItsIndexes) {
    Decoded gif = decode(path);
    ASSERT_EQ(gif->ImageCount, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const SavedImage &image = gif->SavedImages[i];
        EXPECT_EQ(image.ImageDesc.Left, 0);
        EXPECT_EQ(image.ImageDesc.Top, 0);
        EXPECT_EQ(image.ImageDesc.Width, sizes[i].width);
        EXPECT_EQ(image.ImageDesc.Height, sizes[i].height);
        EXPECT_FALSE(image.ImageDesc.Interlace);
        EXPECT_EQ(coloursOf(image.ImageDesc.ColorMap), paletteColours(i + 1));
        // Seed i for frame i, the same seed SetUpTestSuite used.
        EXPECT_EQ(pixelsOf(image), indexesFor(sizes[i].width, sizes[i].height, i));
    }
}

TEST_F(TwoFrameGif, imageMagickReadsEachFrameSizeDelayAndTheLoop) {
    // %T is each frame's delay in hundredths; the path is single-quoted for the shell.
    EXPECT_EQ(run("identify -format '%w %h %T\\n' '" + path + "'"), "6 4 50\n5 3 50\n");
    const std::string verbose = run("identify -verbose '" + path + "'");
    // ImageMagick reports a loop count of 0 as Iterations: 0.
    EXPECT_NE(verbose.find("Iterations: 0\n"), std::string::npos) << verbose;
}

// A frame's indexes are its Data's first Width x Height bytes, rows of Width bytes, whatever the
// block holds past them and however the rows are ordered in the file.
struct FrameRowsCase {
    const char *name;
    int width, height;
    size_t dataBytes;
    bool interlace;
};

// Names the case in failure messages instead of printing its bytes.
void PrintTo(const FrameRowsCase &c, std::ostream *out) { *out << c.name; }

class GifFrameRows : public ::testing::TestWithParam<FrameRowsCase> {};

TEST_P(GifFrameRows, areTheFirstWidthTimesHeightIndexBytes) {
    const FrameRowsCase &c = GetParam();
    // Byte i holds i, so any shifted or reordered index shows; every case here stays below 256,
    // where the cast would wrap.
    std::vector<uint8_t> indexes(c.dataBytes);
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<uint8_t>(i);
    kelvarotest::TempFolder folder;
    GifBuilder builder;
    builder.addFrame({blockOf(indexes), c.width, c.height, makePalette(3), c.interlace});
    builder.setScreen(c.width, c.height, makePalette(3));
    ASSERT_TRUE(builder.saveAs(folder / "frame.gif"));

    Decoded gif = decode(folder / "frame.gif");
    ASSERT_EQ(gif->ImageCount, 1);
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.Interlace, c.interlace);
    // Only the first Width x Height bytes are expected; for dataLargerThanDeclared the last 9 of
    // the 24 are dropped.
    indexes.resize(static_cast<size_t>(c.width * c.height));
    EXPECT_EQ(pixelsOf(gif->SavedImages[0]), indexes);
}

// Eleven rows let the interlaced case reach all four passes: rows 0 and 8, then 4, then 2, 6 and
// 10, then the odd rows.
INSTANTIATE_TEST_SUITE_P(
    Frames, GifFrameRows,
    ::testing::Values(FrameRowsCase{"exactSize", 5, 3, 15, false},
                      FrameRowsCase{"dataLargerThanDeclared", 5, 3, 6 * 4, false},
                      FrameRowsCase{"interlacedThroughAllFourPasses", 3, 11, 33, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GifColourTable, holdsTwoToTheDepthEntriesBlackPastCountAndIgnoresIndexesOutsideCount) {
    const Members &m = members();
    Ref<PluginObject> palette = newObject("GifPaletteZQM");
    const RuntimeObject p = palette->asRuntimeObject();
    m.paletteCount(p, 4);
    for (int i = 0; i < 4; ++i) {
        m.setRed(p, i, 10 + i);
        m.setGreen(p, i, 20 + i);
        m.setBlue(p, i, 30 + i);
    }
    m.paletteCount(p, 3);  // entry 3 goes black and stays so when the count grows again
    m.paletteCount(p, 4);
    // 300 is clamped to 255 and -5 to 0, while entry 1's blue of 31 stays, giving {255, 0, 31}
    // below.
    m.setRed(p, 1, 300);
    m.setGreen(p, 1, -5);
    // Indexes outside 0 to count-1 change nothing, so red(p, 4) still reads 0.
    for (int outside : {-1, 4, 256, 100000})
        m.setRed(p, outside, 99);
    EXPECT_EQ(m.red(p, 1), 255);
    EXPECT_EQ(m.red(p, 4), 0);

    kelvarotest::TempFolder folder;
    GifBuilder builder;
    // The frame's 3 gives an 8-entry local table and setScreen's 1 a 2-entry global one, two to
    // each depth; entries past the count of 4 come out black, as does entry 3 since the count
    // shrank.
    builder.addFrame({blockOf({0, 1, 2, 3}), 2, 2, palette, false, true, 3});
    builder.setScreen(2, 2, palette, 1);
    ASSERT_TRUE(builder.saveAs(folder / "table.gif"));

    Decoded gif = decode(folder / "table.gif");
    const std::vector<Colour> global = {{10, 20, 30}, {255, 0, 31}};
    EXPECT_EQ(coloursOf(gif->SColorMap), global);
    const std::vector<Colour> local = {{10, 20, 30}, {255, 0, 31}, {12, 22, 32}, {0, 0, 0},
                                       {0, 0, 0},    {0, 0, 0},    {0, 0, 0},    {0, 0, 0}};
    ASSERT_EQ(gif->ImageCount, 1);
    EXPECT_EQ(coloursOf(gif->SavedImages[0].ImageDesc.ColorMap), local);
}

}  // namespace
}  // namespace gifplugintest
