// Pictures: new pictures, single-pixel access, and reading files that are not good pictures, with
// the reason each gives.
#include "framework/folderitem.h"
#include "framework/picture.h"
#include "memorylimit.h"
#include "samplepictures.h"
#include "tempfolder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cctype>

#include <sys/stat.h>

using namespace framework;
using kelvarotest::TempFolder;

namespace {

// Depth 32 is the only depth the refusal test accepts, and every new pixel is 0xFFFFFFFF: an alpha
// of 0xFF in the top byte over white.
TEST(PictureNew, IsOpaqueWhite) {
    const auto picture = Picture::New(7, 3, 32);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 7);
    EXPECT_EQ(picture->Height(), 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 7; ++x)
            ASSERT_EQ(picture->row(y)[x], 0xFFFFFFFFu) << "at " << x << "," << y;
}

// Large enough that several threads paint it, and of a size that no part divides evenly.
TEST(PictureNew, LargeIsOpaqueWhiteToTheLastPixel) {
    const auto picture = Picture::New(1500, 1001, 32);
    ASSERT_TRUE(picture);
    for (int32_t y = 0; y < 1001; ++y)
        for (int32_t x = 0; x < 1500; ++x)
            ASSERT_EQ(picture->row(y)[x], 0xFFFFFFFFu) << "at " << x << "," << y;
}

TEST(PictureNew, RefusesSizesAndDepthsItCannotMake) {
    struct Case {
        int32_t width, height, depth;
    };
    const Case cases[] = {
        {0, 5, 32}, {5, 0, 32}, {-1, 5, 32}, {5, -1, 32}, {5, 5, 24}, {5, 5, 8},
        // Over MaxPixels, and a product that would not fit in 32 bits.
        {15000, 10001, 32}, {65536, 65536, 32}, {2147483647, 2147483647, 32},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(Picture::New(c.width, c.height, c.depth))
            << c.width << " x " << c.height << " x " << c.depth;
}

// The setter drops the alpha byte it is given and stores 0xFF, and the getter returns only the low
// 24 bits, even when row() has stored an alpha of 0x80 directly.
TEST(RGBSurface, WritesOpaquePixelsAndReadsColoursWithoutAlpha) {
    const auto picture = Picture::New(4, 3, 32);
    const auto surface = picture->RGBSurface();
    surface->Pixel(2, 1, 0xAB123456u);
    EXPECT_EQ(surface->Pixel(2, 1), 0x123456u);
    EXPECT_EQ(picture->row(1)[2], 0xFF123456u);
    picture->row(0)[3] = 0x80ABCDEFu;
    EXPECT_EQ(surface->Pixel(3, 0), 0xABCDEFu);
}

TEST(RGBSurface, PixelsOutsideThePictureRaise) {
    const auto picture = Picture::New(4, 3, 32);
    const auto surface = picture->RGBSurface();
    const std::pair<int32_t, int32_t> outside[] = {
        {-1, 0}, {0, -1}, {4, 0}, {0, 3}, {4, 3}, {-2147483647 - 1, 0}, {0, 2147483647},
    };
    // Both the getter and the setter must throw for every coordinate outside 0..3 by 0..2,
    // including the int32 extremes; the loop below checks that no refused write reached the
    // picture.
    for (const auto &[x, y] : outside) {
        EXPECT_THROW(surface->Pixel(x, y), OutOfBoundsException) << x << "," << y;
        EXPECT_THROW(surface->Pixel(x, y, 0), OutOfBoundsException) << x << "," << y;
    }
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(picture->row(y)[x], 0xFFFFFFFFu);
}

// The file stays at sample.jpg, so callers can open it after they take its bytes; the EXPECT
// records a failed save without ending the caller.
std::string sampleJpegBytes(const TempFolder &folder) {
    const std::string path = folder / "sample.jpg";
    EXPECT_TRUE(GetFolderItem(path, PathModeNative)->SaveAsJPEG(kelvarotest::photoLike(256, 192)));
    return kelvarotest::readFile(path);
}

// Where the entropy-coded data starts: after the start-of-scan segment.
size_t scanStart(const std::string &jpeg) {
    // The two bytes after the marker are a big-endian length that counts themselves but not the
    // marker, so a length of 12 at offset 600 puts the coded data at 614.
    const size_t sos = jpeg.find("\xFF\xDA");
    const size_t length = static_cast<unsigned char>(jpeg[sos + 2]) << 8 |
                          static_cast<unsigned char>(jpeg[sos + 3]);
    return sos + 2 + length;
}

// The JPEG with its frame header changed by change(bytes, offset of the SOF0 marker).
std::string withFrameChanged(std::string jpeg, void (*change)(std::string &, size_t)) {
    // The offset handed to change points at the 0xFF; in the frame header, offset + 1 is the
    // marker's second byte and offset + 4 is the sample precision, after the two length bytes.
    change(jpeg, jpeg.find("\xFF\xC0"));
    return jpeg;
}

// The label becomes the test's name; reason is what every read of the spoilt file must report.
struct BadFile {
    const char *label;
    // Makes the file at path, given a good JPEG's bytes to spoil.
    void (*make)(const std::string &path, const std::string &jpeg);
    PictureProblem::Reason reason;
};

// The missing case writes nothing, so the path never exists.
const BadFile badFiles[] = {
    {"missing", [](const std::string &, const std::string &) {}, PictureProblem::Missing},
    {"empty",
     [](const std::string &path, const std::string &) { kelvarotest::writeFile(path, ""); },
     PictureProblem::Empty},
    {"cut in half",
     [](const std::string &path, const std::string &jpeg) {
         kelvarotest::writeFile(path, jpeg.substr(0, jpeg.size() / 2));
     },
     PictureProblem::Damaged},
    {"cut inside the header",
     [](const std::string &path, const std::string &jpeg) {
         kelvarotest::writeFile(path, jpeg.substr(0, 100));
     },
     PictureProblem::Damaged},
    {"a marker in the middle of the picture data",
     [](const std::string &path, const std::string &jpeg) {
         std::string spoilt = jpeg;
         // Two bytes at the midpoint of the coded data become a marker; the coded data never holds
         // a 0xFF that is not followed by 0x00.
         const size_t middle = (scanStart(jpeg) + jpeg.size()) / 2;
         spoilt[middle] = '\xFF';
         spoilt[middle + 1] = '\xC8';
         kelvarotest::writeFile(path, spoilt);
     },
     PictureProblem::Damaged},
    {"a piece cut out of the picture data",
     [](const std::string &path, const std::string &jpeg) {
         const size_t start = scanStart(jpeg);
         // Removes the second quarter of the coded data: with 4000 coded bytes, bytes 1000 to 1999
         // after the scan header go.
         const size_t piece = (jpeg.size() - start) / 4;
         std::string spoilt = jpeg;
         spoilt.erase(start + piece, piece);
         kelvarotest::writeFile(path, spoilt);
     },
     PictureProblem::Damaged},
    // Other readers skip the stray byte and show the picture, with a grey band where it is cut.
    {"a stray byte after the start marker",
     [](const std::string &path, const std::string &jpeg) {
         // A zero byte goes between the start-of-image marker and the first segment.
         kelvarotest::writeFile(path, jpeg.substr(0, 2) + '\0' + jpeg.substr(2));
     },
     PictureProblem::Damaged},
    {"a stray byte after the start marker, cut short",
     [](const std::string &path, const std::string &jpeg) {
         // Only about half of the rest follows the stray byte, so the file also ends early.
         kelvarotest::writeFile(path, jpeg.substr(0, 2) + '\0' + jpeg.substr(2, jpeg.size() / 2));
     },
     PictureProblem::Damaged},
    {"12-bit samples",
     [](const std::string &path, const std::string &jpeg) {
         kelvarotest::writeFile(path, withFrameChanged(jpeg, [](std::string &bytes, size_t sof) {
                                    // Twelve in the precision byte declares 12-bit samples.
                                    bytes[sof + 4] = 12;
                                }));
     },
     PictureProblem::UnsupportedKind},
    {"lossless coding",
     [](const std::string &path, const std::string &jpeg) {
         kelvarotest::writeFile(path, withFrameChanged(jpeg, [](std::string &bytes, size_t sof) {
                                    // This changes the frame marker from baseline to a lossless
                                    // frame.
                                    bytes[sof + 1] = '\xC3';
                                }));
     },
     PictureProblem::UnsupportedKind},
    {"text",
     [](const std::string &path, const std::string &) {
         kelvarotest::writeFile(path, "Kelvaro prints stereo pictures.\n");
     },
     PictureProblem::NotAPicture},
    {"a folder",
     [](const std::string &path, const std::string &) {
         ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
     },
     PictureProblem::NotAFile},
    {"a named pipe without a writer",
     [](const std::string &path, const std::string &) {
         // A blocking open of a pipe for reading waits for a writer, so this case passes only if
         // the reader refuses the pipe without opening it that way.
         ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
     },
     PictureProblem::NotAFile},
};

class PictureReadOfBadFile : public testing::TestWithParam<BadFile> {};

// The sample must open first, so a failure below can only come from the spoiling; then every way
// of reading is checked: full size, two scales, a side-by-side read with a good file, and both
// forms of Open.
TEST_P(PictureReadOfBadFile, GivesNoPictureAndSaysWhy) {
    TempFolder folder;
    const std::string jpeg = sampleJpegBytes(folder);
    const auto sample = GetFolderItem(folder / "sample.jpg", PathModeNative);
    ASSERT_TRUE(Picture::Open(sample)) << "the unspoilt sample must open";
    const std::string path = folder / "bad";
    GetParam().make(path, jpeg);
    const auto bad = GetFolderItem(path, PathModeNative);
    const auto expectNoPicture = [&](const PictureRead &read, const char *how) {
        EXPECT_FALSE(read.picture) << how;
        EXPECT_EQ(read.problem.reason, GetParam().reason) << how;
    };
    expectNoPicture(Picture::Read(bad), "at full size");
    // Decoding small reads all of the coded data too, so it meets the same damage.
    expectNoPicture(Picture::Read(bad, 1, 1), "at the smallest scale");
    expectNoPicture(Picture::Read(bad, 100, 75), "at a thumbnail's scale");
    // In a joint read, results come back in the order of the files, and the bad file does not
    // spoil the good one's result.
    const auto sideBySide = Picture::Read({sample, bad}, Picture::FullSize, Picture::FullSize,
                                          Meanwhile::AnswerEvents);
    ASSERT_EQ(sideBySide.size(), 2u);
    EXPECT_TRUE(sideBySide[0].picture);
    EXPECT_EQ(sideBySide[0].problem.reason, PictureProblem::None);
    expectNoPicture(sideBySide[1], "side by side");
    EXPECT_FALSE(Picture::Open(bad));
    EXPECT_FALSE(Picture::Open(std::vector<Ref<FolderItem>>{bad}, Meanwhile::HoldEvents).at(0));
}

// gtest names allow only letters, digits and underscores, so every other character becomes an
// underscore: "cut in half" becomes cut_in_half.
INSTANTIATE_TEST_SUITE_P(Files, PictureReadOfBadFile, testing::ValuesIn(badFiles),
                         [](const testing::TestParamInfo<BadFile> &info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.label))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Nil raises an exception in each form of Open, including a list in which only one entry is nil.
TEST(PictureOpen, OfNilRaises) {
    EXPECT_THROW(Picture::Open(nullptr), NilObjectException);
    EXPECT_THROW(Picture::Open(nullptr, 10, 10), NilObjectException);
    TempFolder folder;
    sampleJpegBytes(folder);
    EXPECT_THROW(Picture::Open({GetFolderItem(folder / "sample.jpg", PathModeNative), nullptr},
                               Meanwhile::AnswerEvents),
                 NilObjectException);
}

// The sample is 256 x 192; the decoder offers the scales 1/8, 1/4, 3/8, 1/2, ... up to 1.
TEST(PictureOpen, SmallDecodesAtTheSmallestScaleThatStillCovers) {
    struct Case {
        int32_t fitWidth, fitHeight, width, height;
    };
    // Scales run in eighths from 32 x 24 to 256 x 192, and the smallest is chosen that reaches
    // both fit sizes: 33 wide passes 32 and gives 64 x 48, 99 x 74 passes 96 x 72 and gives 128 x
    // 96, and a height of 180 passes 168 and gives full size; a fit of zero or less acts like 1,
    // and 5000 stops at full size.
    const Case cases[] = {
        {1, 1, 32, 24},        {0, -5, 32, 24},       {32, 24, 32, 24},   {33, 1, 64, 48},
        {99, 74, 128, 96},     {96, 72, 96, 72},      {1, 180, 256, 192}, {256, 192, 256, 192},
        {5000, 5000, 256, 192},
    };
    TempFolder folder;
    sampleJpegBytes(folder);
    const auto file = GetFolderItem(folder / "sample.jpg", PathModeNative);
    const auto full = Picture::Open(file);
    ASSERT_TRUE(full);
    for (const Case &c : cases) {
        const auto picture = Picture::Open(file, c.fitWidth, c.fitHeight);
        ASSERT_TRUE(picture) << c.fitWidth << " x " << c.fitHeight;
        EXPECT_EQ(picture->Width(), c.width) << c.fitWidth << " x " << c.fitHeight;
        EXPECT_EQ(picture->Height(), c.height) << c.fitWidth << " x " << c.fitHeight;
        // The same picture, smaller: its middle pixel is near the middle of the full one.
        const uint32_t small = picture->row(c.height / 2)[c.width / 2];
        const uint32_t large = full->row(96)[128];
        // Each colour channel of the two middle pixels may differ by up to 40, which allows for
        // scaling; the alpha of the small picture must be opaque.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(small >> shift & 0xFF), int(large >> shift & 0xFF), 40)
                << c.fitWidth << " x " << c.fitHeight;
        EXPECT_EQ(small >> 24, 0xFFu);
    }
    // A fit equal to the full size decodes at scale 1 and must match the unscaled picture exactly.
    const auto atFullScale = Picture::Open(file, 256, 192);
    EXPECT_TRUE(std::equal(full->pixels(), full->pixels() + 256 * 192, atFullScale->pixels()));
}

TEST(PictureOpen, SideBySideGivesEachFilesPictureInOrder) {
    TempFolder folder;
    // The list mixes JPEGs, one PNG and a file that is never written, at index 3.
    const char *names[] = {"a.jpg", "b.png", "c.jpg", "missing.jpg", "e.jpg"};
    std::vector<Ref<FolderItem>> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back(GetFolderItem(folder / names[i], PathModeNative));
        if (i != 3) {
            // Each file gets its own size, 40 + 8i by 30 + 2i (c.jpg is 56 x 34), so a mix-up
            // between files shows in the size check.
            const auto picture = kelvarotest::photoLike(40 + 8 * i, 30 + 2 * i);
            if (i == 1)
                ASSERT_TRUE(QImage(reinterpret_cast<const uchar *>(picture->pixels()),
                                   picture->Width(), picture->Height(), QImage::Format_ARGB32)
                                .save(QString::fromStdString(folder / names[i]), "PNG"));
            else
                ASSERT_TRUE(files.back()->SaveAsJPEG(picture));
        }
    }
    // Both event modes must give, slot by slot, what opening each file alone gives: nil for the
    // missing file, equal pixels for the rest, and an empty list for no files.
    for (const Meanwhile meanwhile : {Meanwhile::HoldEvents, Meanwhile::AnswerEvents}) {
        SCOPED_TRACE(meanwhile == Meanwhile::HoldEvents ? "holding events" : "answering events");
        const auto pictures = Picture::Open(files, meanwhile);
        ASSERT_EQ(pictures.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            const auto one = Picture::Open(files[i]);
            ASSERT_EQ(static_cast<bool>(pictures[i]), static_cast<bool>(one)) << names[i];
            if (!one)
                continue;
            ASSERT_EQ(pictures[i]->Width(), one->Width()) << names[i];
            ASSERT_EQ(pictures[i]->Height(), one->Height()) << names[i];
            EXPECT_TRUE(std::equal(one->pixels(), one->pixels() + one->Width() * one->Height(),
                                   pictures[i]->pixels()))
                << names[i];
        }
        EXPECT_TRUE(Picture::Open(std::vector<Ref<FolderItem>>{}, meanwhile).empty());
    }
}

// The big-endian length counts its own two bytes and the body but not the marker: a 65-byte body
// gives a length of 67, bytes 0x00 0x43.
void appendSegment(std::string &jpeg, unsigned char marker, const std::string &body) {
    const size_t length = body.size() + 2;
    jpeg += '\xFF';
    jpeg += static_cast<char>(marker);
    jpeg += static_cast<char>(length >> 8);
    jpeg += static_cast<char>(length & 0xFF);
    jpeg += body;
}

// A complete, valid grey JPEG of any size that stays small on disk: Huffman tables with one
// one-bit code each, so every 8x8 block is two zero bits (DC difference 0, end of block).
std::string uniformGreyJpeg(uint16_t width, uint16_t height) {
    std::string jpeg = "\xFF\xD8";
    // The first body byte selects 8-bit precision and table 0, and every one of the 64 entries is
    // 1.
    appendSegment(jpeg, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    std::string frame = "\x08";
    frame += {static_cast<char>(height >> 8), static_cast<char>(height & 0xFF),
              static_cast<char>(width >> 8), static_cast<char>(width & 0xFF)};
    // One component: id 1, sampling 1x1, quantisation table 0.
    frame += {'\x01', '\x01', '\x11', '\x00'};
    appendSegment(jpeg, 0xC0, frame);
    // Sixteen counts of codes by length (one code of one bit), then the one symbol: 0.
    const std::string oneCode = '\x01' + std::string(15, '\0') + '\0';
    // Class and id byte 0x00 makes this the DC table 0; the next call, with 0x10, makes the AC
    // table 0.
    appendSegment(jpeg, 0xC4, std::string(1, '\x00') + oneCode);
    appendSegment(jpeg, 0xC4, std::string(1, '\x10') + oneCode);
    // The scan has one component, id 1, with DC and AC table 0, and covers coefficients 0 to 63 in
    // a single pass.
    appendSegment(jpeg, 0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    // Sizes round up to whole 8x8 blocks at two bits each, then to whole bytes: 64 x 64 gives 64
    // blocks, 128 bits, 16 zero bytes; 16000 x 10000 gives 2,500,000 blocks and 625,000 bytes.
    const size_t blocks = static_cast<size_t>((width + 7) / 8) * ((height + 7) / 8);
    jpeg += std::string((blocks * 2 + 7) / 8, '\0');
    jpeg += "\xFF\xD9";
    return jpeg;
}

TEST(PictureOpen, RefusesAJpegThatDeclaresMoreThanMaxPixels) {
    TempFolder folder;
    // The same construction at a small size decodes, so only the size can make the big one fail.
    kelvarotest::writeFile(folder / "small.jpg", uniformGreyJpeg(64, 64));
    const auto small = Picture::Open(GetFolderItem(folder / "small.jpg", PathModeNative));
    ASSERT_TRUE(small);
    // All DC values are zero, so every sample decodes to mid-grey 0x80.
    EXPECT_EQ(small->row(63)[63], 0xFF808080u);

    // The compile-time check stops the big case from falling to or below MaxPixels unnoticed:
    // 16000 x 10000 is 160,000,000 pixels.
    static_assert(int64_t{16000} * 10000 > Picture::MaxPixels);
    kelvarotest::writeFile(folder / "big.jpg", uniformGreyJpeg(16000, 10000));
    const PictureRead big = Picture::Read(GetFolderItem(folder / "big.jpg", PathModeNative));
    EXPECT_FALSE(big.picture);
    EXPECT_EQ(big.problem.reason, PictureProblem::TooLarge);
}

// In a death test's child: reads the file at full size and at a thumbnail's scale with 64 MB of
// address space left, and ends with 0 when the first said memory did not suffice and the second
// gave the picture.
[[noreturn]] void readWithLittleMemoryLeft(const Ref<FolderItem> &file) {
    // Exit code 2 sets a failure to apply the limit apart from code 1, a wrong result.
    if (!kelvarotest::limitAddressSpaceGrowth(64 << 20))
        kelvarotest::exitNow(2);
    const PictureRead full = Picture::Read(file);
    // For 8000 x 8000, a 1000 x 1000 fit gives the 1/8 scale, 1000 x 1000, or 4 MB at four bytes a
    // pixel, which fits in the 64 MB left.
    const PictureRead small = Picture::Read(file, 1000, 1000);
    const bool told = !full.picture && full.problem.reason == PictureProblem::NotEnoughMemory;
    kelvarotest::exitNow(told && small.picture ? 0 : 1);
}

// A valid picture that memory does not suffice for is said to be so, not damaged: 8000 x 8000
// pixels take 256 MB.
TEST(PictureRead, SaysWhenMemoryDoesNotSuffice) {
    if (!kelvarotest::addressSpaceCanBeLimited)
        GTEST_SKIP() << "the address space cannot be limited in this build";
    TempFolder folder;
    kelvarotest::writeFile(folder / "large.jpg", uniformGreyJpeg(8000, 8000));
    const auto file = GetFolderItem(folder / "large.jpg", PathModeNative);
    // The limit is applied only in the death test's child, so the rest of the test process keeps
    // its address space.
    EXPECT_EXIT(readWithLittleMemoryLeft(file), testing::ExitedWithCode(0), "");
}

TEST(PictureOpen, PutsTransparentPartsOfOtherFormatsOnWhitePaper) {
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0xFFFF0000u);
    image.setPixel(1, 0, 0x00000000u);
    image.setPixel(2, 0, 0x800000FFu);
    QBuffer png;
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&png, "PNG"));

    TempFolder folder;
    kelvarotest::writeFile(folder / "transparent.png", png.data().toStdString());
    const auto picture = Picture::Open(GetFolderItem(folder / "transparent.png", PathModeNative));
    ASSERT_TRUE(picture);
    // Opaque red passes unchanged, and the fully transparent pixel becomes paper white.
    EXPECT_EQ(picture->row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(picture->row(0)[1], 0xFFFFFFFFu);
    const uint32_t blend = picture->row(0)[2];
    EXPECT_EQ(blend >> 24, 0xFFu);
    // Blue at alpha 0x80 over white keeps 127 of 255 in red and green (255 x 127 / 255), allowing
    // one step of rounding, and blue stays 255.
    EXPECT_NEAR(static_cast<int>(blend >> 16 & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<int>(blend >> 8 & 0xFF), 127, 1);
    EXPECT_EQ(blend & 0xFF, 0xFFu);
}

}  // namespace
