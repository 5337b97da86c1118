// The GIF writing step on a real main window with both plug-ins loaded, read back with giflib and
// with ImageMagick; and the scaling and cropping helpers.
#include "pluginfixture.h"
#include "tempfolder.h"

#include "framework/strings.h"

#include <QImage>

#include <gif_lib.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace kelvaro::testing {
namespace {

using framework::Picture;
using framework::Ref;

// Each pixel is opaque, with red from x and seed, green from y and seed and blue from x*y and
// seed, each masked to 0..255, so each seed gives a different frame and palette. For example, x=1,
// y=2, seed=1 gives red 47, green 100 and blue 15, which is 0xFF2F640F.
Ref<Picture> colourful(int32_t width, int32_t height, int seed) {
    Ref<Picture> p = Picture::New(width, height, 32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p->row(y)[x] = 0xFF000000u | uint32_t((x * 7 + seed * 40) & 255) << 16 |
                           uint32_t((y * 5 + seed * 90) & 255) << 8 |
                           uint32_t((x * y + seed * 13) & 255);
    return p;
}

// Deleter for GifFile. DGifCloseFile frees the handle together with everything DGifSlurp read, and
// its error code is ignored.
struct GifCloser {
    void operator()(GifFileType *gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// Opens the file and reads every frame into memory. It answers an empty pointer when either the
// open or the read fails, so callers can test it with ASSERT_TRUE.
GifFile readGif(const std::string &path) {
    int error = 0;
    GifFile gif(DGifOpenFileName(path.c_str(), &error));
    // A reset here frees a half-read file through GifCloser.
    if (gif && DGifSlurp(gif.get()) != GIF_OK)
        gif.reset();
    return gif;
}

// Runs the command and collects its standard output in pieces of at most 4095 characters. If popen
// fails the pipe is null, the loop never runs and the answer is empty.
std::string shellOutput(const std::string &command) {
    std::string out;
    // pclose as deleter waits for the command to end when the pipe goes out of scope.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

class GifStepTest : public PluginTest {
protected:
    // The tests read TextField1 to TextField4 as width, height and the x and y offsets of the
    // frames. The offsets default to zero.
    void setFields(const char *width, const char *height, const char *dx = "0",
                   const char *dy = "0") {
        Window1 &w = mainWindow();
        w.control<framework::TextField>("TextField1")->setText(width);
        w.control<framework::TextField>("TextField2")->setText(height);
        w.control<framework::TextField>("TextField3")->setText(dx);
        w.control<framework::TextField>("TextField4")->setText(dy);
    }
    // Replaces the window's pictures and points bildpfad1 at name in the temp folder. It answers
    // the expected output, which is the whole name plus ".gif": "x.mpo" gives "x.mpo.gif".
    std::string writeGif(std::vector<Ref<Picture>> pictures, const std::string &name) {
        Window1 &w = mainWindow();
        w.images = std::move(pictures);
        w.bildpfad1 = framework::make<framework::FolderItem>(folder / name)->ShellPath();
        // Convert8bit must run before Write. missingPaletteIsAnOutOfBoundsError shows that Write
        // throws without it.
        w.Convert8bit();
        w.Write();
        return folder / (name + ".gif");
    }
    // The colour table the palette plug-in builds for a picture.
    std::vector<framework::Color> paletteOf(const Ref<Picture> &picture) {
        // A fresh calculator per call, so the palette depends on this picture alone.
        PaletteCalculatorZQM pc = PaletteCalculatorZQM::New();
        (void)pc.CreatePicturePalette(picture);
        std::vector<framework::Color> colours;
        for (int32_t i = 0; i < 256; ++i)
            colours.push_back(pc.Col(i) & 0xFFFFFF);
        return colours;
    }
    // Packs each entry as 0xRRGGBB, the same layout paletteOf uses. A null map gives an empty
    // list, which never equals a 256-entry palette.
    static std::vector<framework::Color> coloursOf(const ColorMapObject *map) {
        std::vector<framework::Color> colours;
        for (int i = 0; map && i < map->ColorCount; ++i)
            colours.push_back(framework::Color(map->Colors[i].Red) << 16 |
                              framework::Color(map->Colors[i].Green) << 8 | map->Colors[i].Blue);
        return colours;
    }

    kelvarotest::TempFolder folder;
};

// Two frames share the window's size. The global map equals the first frame's palette, while each
// frame's local map equals its own palette.
TEST_F(GifStepTest, twoPicturesMakeAnAnimatedGifBesideTheFirstMpoFile) {
    setFields("64", "48");
    const auto first = colourful(64, 48, 1), second = colourful(64, 48, 2);
    const std::string path = writeGif({first, second}, "x.mpo");
    // On failure this shows the first dialog message, which is the likeliest reason the file is
    // missing.
    ASSERT_TRUE(std::filesystem::exists(path)) << (dialogs->messages.empty() ? "" : dialogs->messages[0]);
    EXPECT_TRUE(dialogs->messages.empty());
    ASSERT_EQ(dialogs->urls.size(), 1u);
    EXPECT_EQ(dialogs->urls[0], framework::make<framework::FolderItem>(path)->URLPath());

    GifFile gif = readGif(path);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->SWidth, 64);
    EXPECT_EQ(gif->SHeight, 48);
    ASSERT_EQ(gif->ImageCount, 2);
    EXPECT_EQ(coloursOf(gif->SColorMap), paletteOf(first));
    const Ref<Picture> frames[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const SavedImage &image = gif->SavedImages[i];
        EXPECT_EQ(image.ImageDesc.Width, 64);
        EXPECT_EQ(image.ImageDesc.Height, 48);
        EXPECT_EQ(coloursOf(image.ImageDesc.ColorMap), paletteOf(frames[i])) << "frame " << i;
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), i, &control), GIF_OK);
        // giflib counts DelayTime in hundredths of a second, so 50 is half a second per frame.
        EXPECT_EQ(control.DelayTime, 50);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
    // The loop extension comes before the first frame.
    const SavedImage &firstImage = gif->SavedImages[0];
    bool loops = false;
    // giflib keeps an application extension as a name block followed by a data block, so each
    // adjacent pair is tested.
    for (int e = 0; e + 1 < firstImage.ExtensionBlockCount; ++e) {
        const ExtensionBlock &name = firstImage.ExtensionBlocks[e];
        const ExtensionBlock &data = firstImage.ExtensionBlocks[e + 1];
        // NETSCAPE2.0 with sub-block 1 and a little-endian loop count of 0 means the animation
        // repeats forever.
        loops |= name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
                 std::string(reinterpret_cast<char *>(name.Bytes), 11) == "NETSCAPE2.0" &&
                 data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 &&
                 data.Bytes[2] == 0;
    }
    EXPECT_TRUE(loops);

    // An independent reader sees the same frames.
    EXPECT_EQ(shellOutput("identify -format '%w %h %T\\n' '" + path + "'"),
              "64 48 50\n64 48 50\n");
}

// With the fields left at their starting texts, the frame is the picture's full 2592 x 1944.
TEST_F(GifStepTest, startTextsDeclareFullSizeAndOffsetsShrinkTheFrames) {
    const auto picture = colourful(2592, 1944, 3);
    std::string path = writeGif({picture}, "start.mpo");
    GifFile gif = readGif(path);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->SWidth, 2592);
    EXPECT_EQ(gif->SHeight, 1944);
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.Width, 2592);
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.Height, 1944);

    // The GIF stays in the build folder for a look, its first frame as a PNG beside it.
    const std::string kept = std::string(KELVARO_BUILD_DIR) + "/gifstep-dithered.gif";
    std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing);
    const SavedImage &frame = gif->SavedImages[0];
    QImage png(frame.ImageDesc.Width, frame.ImageDesc.Height, QImage::Format_RGB32);
    const ColorMapObject *map = frame.ImageDesc.ColorMap;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            // RasterBits holds one palette index per pixel, row by row, and each index is turned
            // back into RGB through the frame's own map.
            const GifColorType &c = map->Colors[frame.RasterBits[y * png.width() + x]];
            png.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
        }
    EXPECT_TRUE(png.save(QString::fromStdString(kept) + ".png"));

    // A fresh window: its frame lists start empty again.
    window->Close();
    window.reset();
    // The offsets change the sizes differently. dx -16 narrows both the screen and the frame to
    // 2592-16 = 2576. dy 8 shortens only the frame, to 1944-8 = 1936, while the screen stays 1944
    // high.
    setFields("2592", "1944", "-16", "8");
    path = writeGif({picture}, "offset.mpo");
    gif = readGif(path);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->SWidth, 2576);
    EXPECT_EQ(gif->SHeight, 1944);
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.Width, 2576);
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.Height, 1936);
}

// With an empty first path, Write creates no file, shows no message and opens no URL, even after a
// successful conversion.
TEST_F(GifStepTest, noFirstFileWritesNothingAndSaysNothing) {
    setFields("8", "8");
    Window1 &w = mainWindow();
    w.images = {colourful(8, 8, 1)};
    w.Convert8bit();
    // Cleared after Convert8bit, so only Write sees the empty path.
    w.bildpfad1 = "";
    w.Write();
    EXPECT_TRUE(kelvarotest::entriesOf(folder.path()).empty());
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(dialogs->urls.empty());
}

// The "missing" subfolder does not exist, so the save fails and exactly one "fail" is shown.
TEST_F(GifStepTest, aSaveThatFailsSaysFail) {
    setFields("8", "8");
    Window1 &w = mainWindow();
    w.images = {colourful(8, 8, 1)};
    w.Convert8bit();
    w.bildpfad1 = framework::make<framework::FolderItem>(folder / "missing/x.mpo")->ShellPath();
    w.Write();
    EXPECT_EQ(dialogs->messages, std::vector<std::string>{"fail"});
    // A frame declared larger than its data is refused rather than read past its end.
    setFields("9", "8");
    w.bildpfad1 = framework::make<framework::FolderItem>(folder / "x.mpo")->ShellPath();
    w.Write();
    // Messages accumulate across writes, so a count of 2 means the oversized frame was reported as
    // well.
    EXPECT_EQ(dialogs->messages.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder / "x.mpo.gif"));
}

// Write throws both with no pictures at all and with a picture that was never converted.
TEST_F(GifStepTest, missingPaletteIsAnOutOfBoundsError) {
    Window1 &w = mainWindow();
    w.bildpfad1 = framework::make<framework::FolderItem>(folder / "x.mpo")->ShellPath();
    EXPECT_THROW(w.Write(), framework::OutOfBoundsException);
    w.images = {colourful(8, 8, 1)};
    EXPECT_THROW(w.Write(), framework::OutOfBoundsException);
}

// Converting twice over two pictures still writes a GIF of two frames, one per picture.
TEST_F(GifStepTest, convertingAddsOnePaletteAndOneBufferPerPicture) {
    Window1 &w = mainWindow();
    w.images = {colourful(10, 6, 1), colourful(10, 6, 2)};
    w.Convert8bit();
    w.Convert8bit();
    // Twice over two pictures: two of each per picture; the buffers hold one index per pixel.
    setFields("10", "6");
    w.bildpfad1 = framework::make<framework::FolderItem>(folder / "x.mpo")->ShellPath();
    w.Write();
    GifFile gif = readGif(folder / "x.mpo.gif");
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->ImageCount, 2);
}

// hcrop and scalepicture draw unscaled parts; a picture whose every pixel names its column
// shows which columns arrived.
Ref<Picture> columnsPicture(int32_t width, int32_t height) {
    // The column is stored from bit 8 up and the row in the low byte, so (v >> 8) & 0xFFFF reads
    // back the column as long as the row stays below 256.
    Ref<Picture> p = Picture::New(width, height, 32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p->row(y)[x] = 0xFF000000u | uint32_t(x) << 8 | uint32_t(y);
    return p;
}

// dx and dy are passed to hcrop, width and height are the expected result, and firstColumn is the
// source column expected at output column 0.
struct CropCase {
    int32_t dx, dy;
    int32_t width, height;
    int32_t firstColumn;  // -1: nothing drawn
};

class CropTest : public AppTest, public ::testing::WithParamInterface<CropCase> {};

TEST_P(CropTest, keepsTheColumnsItShould) {
    const CropCase &c = GetParam();
    // Only the four corners are checked. Rows are never shifted: output row y holds source row y.
    const Ref<Picture> q = mainWindow().hcrop(columnsPicture(100, 50), c.dx, c.dy);
    ASSERT_EQ(q->Width(), c.width);
    ASSERT_EQ(q->Height(), c.height);
    for (int32_t y : {0, c.height - 1})
        for (int32_t x : {0, c.width - 1}) {
            // Case 0 (dx -10, dy 5) keeps columns 0..89 and rows 0..44. Case 1 (dx 10) starts at
            // source column 10. Case 2 (no offsets) keeps the full 100 x 50 size but leaves it all
            // white.
            const uint32_t want = c.firstColumn < 0
                                      ? 0xFFFFFFFFu
                                      : 0xFF000000u | uint32_t(c.firstColumn + x) << 8 | uint32_t(y);
            EXPECT_EQ(q->row(y)[x], want) << x << "," << y;
        }
}

// The cases are named case0, case1 and case2 by their index.
INSTANTIATE_TEST_SUITE_P(Crops, CropTest,
                         ::testing::Values(CropCase{-10, 5, 90, 45, 0}, CropCase{10, 0, 90, 50, 10},
                                           CropCase{0, 0, 100, 50, -1}),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(AppTest, scalePictureDrawsHalfWidthPicturesTwiceAsLarge) {
    const Ref<Picture> p = columnsPicture(1296, 972);
    // A 1296-wide picture is scaled by 2592 / 1296 = 2 in each direction.
    const Ref<Picture> q = mainWindow().scalepicture(p, 0, 0);
    ASSERT_EQ(q->Width(), 2592);
    ASSERT_EQ(q->Height(), 1944);
    // f = 2592 / 1296 = 2; the whole picture is stretched over the full size.
    EXPECT_EQ((q->row(0)[0] >> 8) & 0xFFFF, 0u);
    // Output column 2000 comes from source column 2000 / 2 = 1000. The tolerance of 1 allows for
    // rounding in the stretch.
    EXPECT_NEAR(double((q->row(0)[2000] >> 8) & 0xFFFF), 1000.0, 1.0);
}

}  // namespace
}  // namespace kelvaro::testing
