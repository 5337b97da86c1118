// The test MPO writer against exiftool, split with the program's own two command lines, side by
// side with real camera files split the same way: the writer's files have to behave like a camera's.
#include "mpowriter.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

#include <sys/wait.h>

namespace {

using kelvarotest::RgbImage;
using kelvarotest::TempFolder;

// Quality 90 with 4:2:0 costs these smooth pictures at most about 12 levels a channel (measured at
// 2592 x 1944); the other view of a writer's pair is some 95 levels away on average.
constexpr int kTolerance = 16;

// Read-only in the source tree: tests copy them before use.
const std::string kCameraFixtures = std::string(KELVARO_FIXTURES_DIR) + "/mpo/";

// What exiftool makes of the MP index of a 3D camera's file: two disparity views, no complaint.
constexpr const char *kCameraIndex =
    "NumberOfImages: 2\nMPImageType: Multi-frame Disparity\nMPImageType: Multi-frame Disparity\n";

struct ShellResult {
    int status;          // the exit status, or -1 when the shell did not exit normally
    std::string output;  // standard output and error together
};

std::string quoted(const std::string &text) {
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

ShellResult runShell(const std::string &command) {
    // The braces keep the command's own redirection (L's "> file") apart from catching its messages.
    FILE *pipe = popen(("{ " + command + "; } 2>&1").c_str(), "r");
    if (!pipe)
        throw std::system_error(errno, std::generic_category(), "popen " + command);
    std::string output;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    const bool readFailed = ferror(pipe) != 0;
    const int status = pclose(pipe);
    if (readFailed || status == -1)
        throw std::runtime_error("could not run or read: " + command);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string mpIndex(const std::string &mpo) {
    return runShell("exiftool -a -s -s -NumberOfImages -MPImageType -Warning " + quoted(mpo)).output;
}

struct Split {
    std::string r, l;  // the bytes of <base>R.jpg and <base>L.jpg
};

// Runs the program's two command lines on an MPO named <base>.mpo, which leave <base>R.jpg and
// <base>L.jpg beside it, and checks that exiftool cut rather than rewrote: L is the file's tail
// byte for byte, and R keeps nothing of it.
void splitWithExiftool(const std::string &mpo, Split &split) {
    const std::string base = mpo.substr(0, mpo.size() - std::string(".mpo").size());
    for (const auto &command :
         {"exiftool -trailer:all= " + quoted(mpo) + " -o " + quoted(base + "R.jpg"),
          "exiftool  " + quoted(mpo) + "  -mpimage2 -b > " + quoted(base + "L.jpg")}) {
        const auto run = runShell(command);
        ASSERT_EQ(run.status, 0) << command << "\n" << run.output;
        EXPECT_EQ(run.output.find("Warning"), std::string::npos) << command << "\n" << run.output;
        EXPECT_EQ(run.output.find("Error"), std::string::npos) << command << "\n" << run.output;
    }
    split.r = kelvarotest::readFile(base + "R.jpg");
    split.l = kelvarotest::readFile(base + "L.jpg");
    const std::string whole = kelvarotest::readFile(mpo);
    ASSERT_FALSE(split.l.empty());
    EXPECT_TRUE(whole.ends_with(split.l)) << "L is not the MPO's last image as stored";
    EXPECT_LE(split.r.size() + split.l.size(), whole.size()) << "R still holds the second image";
}

struct PairSize {
    const char *name;
    int width, height;
    int step;  // every step-th pixel of every step-th row is compared, to keep large pairs fast
};

class MpoWriterPair : public testing::TestWithParam<PairSize> {};

TEST_P(MpoWriterPair, ExiftoolCutsRFromTheFirstImageAndLFromTheSecond) {
    const PairSize &size = GetParam();
    const RgbImage first = kelvarotest::gradientImage(size.width, size.height, 0);   // reddish
    const RgbImage second = kelvarotest::gradientImage(size.width, size.height, 2);  // bluish
    // Were the views alike, matching R and L against them below would prove nothing.
    ASSERT_NE(kelvarotest::pixelDifferences(first, second, kTolerance, size.step), "");
    TempFolder folder;
    const std::string mpo = folder / "pair.mpo";
    kelvarotest::writeMpo(mpo, first, second);

    EXPECT_EQ(mpIndex(mpo), kCameraIndex);
    Split split;
    ASSERT_NO_FATAL_FAILURE(splitWithExiftool(mpo, split));
    const auto r = kelvarotest::decodeJpeg(split.r);
    const auto l = kelvarotest::decodeJpeg(split.l);
    ASSERT_TRUE(r) << "R is not a JPEG";
    ASSERT_TRUE(l) << "L is not a JPEG";
    EXPECT_EQ(kelvarotest::pixelDifferences(first, *r, kTolerance, size.step), "")
        << "R is not the first image";
    EXPECT_EQ(kelvarotest::pixelDifferences(second, *l, kTolerance, size.step), "")
        << "L is not the second image";
}

INSTANTIATE_TEST_SUITE_P(MpoWriterSizes, MpoWriterPair,
                         testing::Values(PairSize{"Camera640x480", 640, 480, 1},
                                         PairSize{"Photo2592x1944", 2592, 1944, 7}),
                         [](const auto &info) { return std::string(info.param.name); });

class MpoCameraFile : public testing::TestWithParam<const char *> {};

TEST_P(MpoCameraFile, ExiftoolCutsItLikeAWriterFile) {
    TempFolder folder;
    const std::string mpo = folder / GetParam();
    kelvarotest::writeFile(mpo, kelvarotest::readFile(kCameraFixtures + GetParam()));

    EXPECT_EQ(mpIndex(mpo), kCameraIndex);
    Split split;
    ASSERT_NO_FATAL_FAILURE(splitWithExiftool(mpo, split));
    const auto r = kelvarotest::decodeJpeg(split.r);
    const auto l = kelvarotest::decodeJpeg(split.l);
    ASSERT_TRUE(r) << "R is not a JPEG";
    ASSERT_TRUE(l) << "L is not a JPEG";
    EXPECT_EQ(r->width, 640);
    EXPECT_EQ(r->height, 480);
    EXPECT_EQ(l->width, 640);
    EXPECT_EQ(l->height, 480);
    EXPECT_NE(kelvarotest::pixelDifferences(*r, *l, kTolerance), "") << "R and L are one view";
}

INSTANTIATE_TEST_SUITE_P(MpoCameraFiles, MpoCameraFile,
                         testing::Values("sugarshack.mpo", "frozenpond.mpo"),
                         [](const auto &info) {
                             const std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
