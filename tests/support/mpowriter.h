// Stereo MPO files made the way a 3D camera writes them, for tests that split or read such files:
// two baseline JPEG images back to back, the first carrying the APP2 "MPF" index of both.
// Functions throw std::invalid_argument for arguments outside their contract and
// std::runtime_error when a library or system call fails; none returns a half-made result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarotest {

// Pixels as 0xAARRGGBB words, row by row, width words a row (the program's picture layout).
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A photo-like opaque picture: smooth colour gradients with a fine luminance texture and a little
// noise, so that JPEG treats it as it treats a photograph. The seed moves the gradients and picks
// the tint: seed % 3 == 0 is reddish, 1 greenish, 2 bluish, so seeds 0 and 2 make a pair whose two
// pictures differ on average by far more than JPEG loses. Width and height must be positive.
RgbImage gradientImage(int width, int height, uint32_t seed);

// A baseline JFIF JPEG of the image, 4:2:0 as cameras write, at the given quality (1..100).
std::string encodeJpeg(const RgbImage &image, int quality = 90);

// The image in JPEG bytes, decoded to opaque pixels; nullopt when TurboJPEG cannot decode them
// cleanly. A warning counts as a failure: libjpeg only warns about data that ends early and fills
// the rest with grey, which is exactly what a badly cut image looks like.
std::optional<RgbImage> decodeJpeg(const std::string &jpeg);

// The bytes of a two-image MPO: the first JPEG with an APP2 MPF index inserted after its JFIF
// segment (both images typed as multi-frame disparity, the first representative), then the second
// JPEG with an APP2 MPF attribute segment of its own. Both inputs must be whole JPEG files (SOI ...
// EOI) such as encodeJpeg returns.
std::string makeMpo(const std::string &firstJpeg, const std::string &secondJpeg);

// Encodes both images at quality 90 and writes them to path as an MPO. The first image is the one
// exiftool keeps with -trailer:all=, the second the one it gives out with -mpimage2 -b.
void writeMpo(const std::string &path, const RgbImage &first, const RgbImage &second);

// Empty when the sizes agree and every sampled pixel of actual is within tolerance levels of
// expected in each of red, green and blue; otherwise says how they differ, naming the first few
// differing pixels and how many there are. Samples every step-th pixel of every step-th row.
std::string pixelDifferences(const RgbImage &expected, const RgbImage &actual, int tolerance,
                             int step = 1);

}  // namespace kelvarotest
