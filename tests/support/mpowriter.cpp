// Stereo MPO files for tests: synthetic pictures, TurboJPEG encoding and decoding, and the MPF
// segments that join two JPEG images. All MPF numbers are big-endian ("MM"), as cameras write, and
// every offset inside an MPF segment counts from its TIFF-style header just after "MPF\0".
#include "mpowriter.h"

#include "tempfolder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace kelvarotest {
namespace {

// The MPF tags and field types used here, from the Multi-Picture Format's tag table.
constexpr uint16_t kTagMpfVersion = 0xB000;
constexpr uint16_t kTagNumberOfImages = 0xB001;
constexpr uint16_t kTagMpEntry = 0xB002;
constexpr uint16_t kTagMpIndividualNum = 0xB101;
constexpr uint16_t kTagBaseViewpointNum = 0xB204;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeUndefined = 7;
// "0100" stored in the entry's value field itself, as four bytes in reading order.
constexpr uint32_t kMpfVersion0100 = 0x30313030;

// Individual image attributes: a 3D camera types both views as multi-frame disparity images
// (format bits 0 = JPEG) and marks the first as the one to show.
constexpr uint32_t kRepresentativeImage = 0x20000000;
constexpr uint32_t kMultiFrameDisparity = 0x00020002;

constexpr int kIfdEntrySize = 12;
constexpr int kMpEntrySize = 16;

// Owns a TurboJPEG handle. tjDestroy's result is not looked at: it fails only for a null handle,
// which the constructor never keeps, and a destructor could not report it anyway.
class TjHandle {
public:
    explicit TjHandle(tjhandle handle, const char *what) : handle_(handle) {
        if (!handle_)
            throw std::runtime_error(std::string(what) + " failed: " + tjGetErrorStr2(nullptr));
    }
    TjHandle(const TjHandle &) = delete;
    TjHandle &operator=(const TjHandle &) = delete;
    ~TjHandle() { tjDestroy(handle_); }

    tjhandle get() const { return handle_; }
    std::string error() const { return tjGetErrorStr2(handle_); }

private:
    tjhandle handle_;
};

// A well-mixed 32-bit value from a seed and a salt, so each of a picture's parameters gets its own.
uint32_t mixed(uint32_t seed, uint32_t salt) {
    uint32_t z = seed * 0x9E3779B9u + salt * 0x85EBCA6Bu + 0x6A09E667u;
    z = (z ^ z >> 16) * 0x7FEB352Du;
    z = (z ^ z >> 15) * 0x846CA68Bu;
    return z ^ z >> 16;
}

double unitFraction(uint32_t value) { return value / 4294967296.0; }

void putBig16(std::string &out, uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

void putBig32(std::string &out, uint32_t value) {
    putBig16(out, static_cast<uint16_t>(value >> 16));
    putBig16(out, static_cast<uint16_t>(value));
}

void putIfdEntry(std::string &out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    putBig16(out, tag);
    putBig16(out, type);
    putBig32(out, count);
    putBig32(out, value);
}

void putMpEntry(std::string &out, uint32_t attribute, uint32_t size, uint32_t offset) {
    putBig32(out, attribute);
    putBig32(out, size);
    putBig32(out, offset);
    putBig16(out, 0);  // no dependent images: the two views stand on their own
    putBig16(out, 0);
}

void putTiffHeader(std::string &out) {
    out += "MM";
    putBig16(out, 0x002A);
    putBig32(out, 8);  // the first IFD follows the header directly
}

// The first image's MP data: header, MP Index IFD, the two MP entries, then an MP Attribute IFD
// for the first view. Its size does not depend on the numbers, so it can be measured before they
// are known.
std::string indexData(uint32_t firstSize, uint32_t secondSize, uint32_t secondOffset) {
    constexpr uint16_t indexEntries = 3;
    constexpr uint32_t entriesOffset = 8 + 2 + indexEntries * kIfdEntrySize + 4;
    constexpr uint32_t attributeIfdOffset = entriesOffset + 2 * kMpEntrySize;
    std::string data;
    putTiffHeader(data);
    putBig16(data, indexEntries);
    putIfdEntry(data, kTagMpfVersion, kTypeUndefined, 4, kMpfVersion0100);
    putIfdEntry(data, kTagNumberOfImages, kTypeLong, 1, 2);
    putIfdEntry(data, kTagMpEntry, kTypeUndefined, 2 * kMpEntrySize, entriesOffset);
    putBig32(data, attributeIfdOffset);
    // The first image starts the file, so its offset is 0 by definition rather than a distance.
    putMpEntry(data, kRepresentativeImage | kMultiFrameDisparity, firstSize, 0);
    putMpEntry(data, kMultiFrameDisparity, secondSize, secondOffset);
    putBig16(data, 2);
    putIfdEntry(data, kTagMpIndividualNum, kTypeLong, 1, 1);
    putIfdEntry(data, kTagBaseViewpointNum, kTypeLong, 1, 1);
    putBig32(data, 0);
    return data;
}

// The second image's MP data: header and an MP Attribute IFD naming it the second view.
std::string attributeData() {
    std::string data;
    putTiffHeader(data);
    putBig16(data, 3);
    putIfdEntry(data, kTagMpfVersion, kTypeUndefined, 4, kMpfVersion0100);
    putIfdEntry(data, kTagMpIndividualNum, kTypeLong, 1, 2);
    putIfdEntry(data, kTagBaseViewpointNum, kTypeLong, 1, 1);
    putBig32(data, 0);
    return data;
}

std::string app2Segment(const std::string &mpData) {
    // The segment length counts itself and "MPF\0" but not the marker.
    const size_t length = 2 + 4 + mpData.size();
    std::string segment("\xFF\xE2", 2);
    putBig16(segment, static_cast<uint16_t>(length));
    segment.append("MPF\0", 4);
    return segment + mpData;
}

// Where the MPF segment goes: after SOI and the JFIF APP0 segment, which readers expect first.
size_t mpfPosition(const std::string &jpeg, const char *which) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    const size_t size = jpeg.size();
    if (size < 4 || byte(0) != 0xFF || byte(1) != 0xD8 || byte(size - 2) != 0xFF ||
        byte(size - 1) != 0xD9)
        throw std::invalid_argument(std::string(which) + " JPEG is not a whole JPEG file");
    size_t position = 2;
    if (byte(2) == 0xFF && byte(3) == 0xE0) {
        if (size < 6)
            throw std::invalid_argument(std::string(which) + " JPEG ends inside its APP0 segment");
        position += 2 + (byte(4) << 8 | byte(5));
        if (position > size - 2)
            throw std::invalid_argument(std::string(which) + " JPEG ends inside its APP0 segment");
    }
    return position;
}

}  // namespace

RgbImage gradientImage(int width, int height, uint32_t seed) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("gradientImage needs a positive width and height");
    const double tau = 2 * std::numbers::pi;
    // Per channel a product of a horizontal and a vertical wave; the tinted channel sits high and
    // the others low. Base +- wave +- detail stays within 11..244, so nothing clips and JPEG's
    // losses are the only difference a decoded copy shows.
    const int tinted = static_cast<int>(seed % 3);
    double base[3];
    std::vector<double> waveX[3], waveY[3];
    for (int c = 0; c < 3; ++c) {
        base[c] = c == tinted ? 175 : 80;
        const double frequencyX = 0.5 + unitFraction(mixed(seed, 4 * c));
        const double frequencyY = 0.5 + unitFraction(mixed(seed, 4 * c + 1));
        const double phaseX = tau * unitFraction(mixed(seed, 4 * c + 2));
        const double phaseY = tau * unitFraction(mixed(seed, 4 * c + 3));
        waveX[c].resize(width);
        waveY[c].resize(height);
        for (int x = 0; x < width; ++x)
            waveX[c][x] = 55 * std::sin(tau * frequencyX * x / width + phaseX);
        for (int y = 0; y < height; ++y)
            waveY[c][y] = std::cos(tau * frequencyY * y / height + phaseY);
    }
    std::vector<double> textureX(width), textureY(height);
    for (int x = 0; x < width; ++x)
        textureX[x] = 10 * std::sin(0.9 * x);
    for (int y = 0; y < height; ++y)
        textureY[y] = std::sin(0.7 * y);

    RgbImage image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    uint32_t noise = mixed(seed, 99);
    for (int y = 0; y < height; ++y) {
        uint32_t *row = image.pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The same detail on every channel is luminance texture, which JPEG keeps at full size.
            const double detail = textureX[x] * textureY[y] + static_cast<int>(noise >> 29) - 4;
            uint32_t pixel = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const long value = std::lround(base[c] + waveX[c][x] * waveY[c][y] + detail);
                pixel |= static_cast<uint32_t>(value) << (16 - 8 * c);
            }
            row[x] = pixel;
        }
    }
    return image;
}

std::string encodeJpeg(const RgbImage &image, int quality) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height)
        throw std::invalid_argument("encodeJpeg needs an image whose pixels fill its size");
    if (quality < 1 || quality > 100)
        throw std::invalid_argument("encodeJpeg needs a quality from 1 to 100");
    // TurboJPEG's pixel formats name bytes in memory, while the words hold host-order ARGB, so
    // the pixels go through RGB bytes rather than a byte-order-dependent BGRA alias.
    std::vector<unsigned char> rgb(image.pixels.size() * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        rgb[3 * i] = static_cast<unsigned char>(image.pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(image.pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(image.pixels[i]);
    }
    TjHandle compressor(tjInitCompress(), "tjInitCompress");
    unsigned char *jpeg = nullptr;
    unsigned long jpegSize = 0;
    // No progressive or arithmetic flag: the result is baseline, as camera JPEGs are.
    const int status = tjCompress2(compressor.get(), rgb.data(), image.width, 0, image.height,
                                   TJPF_RGB, &jpeg, &jpegSize, TJSAMP_420, quality, 0);
    if (status != 0) {
        tjFree(jpeg);
        throw std::runtime_error("tjCompress2 failed: " + compressor.error());
    }
    std::string bytes(reinterpret_cast<const char *>(jpeg), jpegSize);
    tjFree(jpeg);
    return bytes;
}

std::optional<RgbImage> decodeJpeg(const std::string &jpeg) {
    TjHandle decompressor(tjInitDecompress(), "tjInitDecompress");
    auto *bytes = reinterpret_cast<const unsigned char *>(jpeg.data());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(decompressor.get(), bytes, jpeg.size(), &width, &height, &subsampling,
                            &colourspace) != 0)
        return std::nullopt;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    if (tjDecompress2(decompressor.get(), bytes, jpeg.size(), rgb.data(), width, 0, height,
                      TJPF_RGB, 0) != 0)
        return std::nullopt;
    RgbImage image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = 0xFF000000u | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 |
                          rgb[3 * i + 2];
    return image;
}

std::string makeMpo(const std::string &firstJpeg, const std::string &secondJpeg) {
    const size_t firstInsert = mpfPosition(firstJpeg, "first");
    const size_t secondInsert = mpfPosition(secondJpeg, "second");
    const std::string secondSegment = app2Segment(attributeData());
    const size_t firstSize = firstJpeg.size() + app2Segment(indexData(0, 0, 0)).size();
    const size_t secondSize = secondJpeg.size() + secondSegment.size();
    if (firstSize + secondSize > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument("makeMpo: the images are too large for MPF's 32-bit offsets");
    // Marker, length and "MPF\0" come before the header that the offsets count from.
    const size_t headerPosition = firstInsert + 2 + 2 + 4;
    const std::string firstSegment =
        app2Segment(indexData(static_cast<uint32_t>(firstSize), static_cast<uint32_t>(secondSize),
                              static_cast<uint32_t>(firstSize - headerPosition)));

    std::string mpo;
    mpo.reserve(firstSize + secondSize);
    mpo.append(firstJpeg, 0, firstInsert);
    mpo += firstSegment;
    mpo.append(firstJpeg, firstInsert);
    mpo.append(secondJpeg, 0, secondInsert);
    mpo += secondSegment;
    mpo.append(secondJpeg, secondInsert);
    return mpo;
}

void writeMpo(const std::string &path, const RgbImage &first, const RgbImage &second) {
    writeFile(path, makeMpo(encodeJpeg(first), encodeJpeg(second)));
}

std::string pixelDifferences(const RgbImage &expected, const RgbImage &actual, int tolerance,
                             int step) {
    if (step < 1)
        throw std::invalid_argument("pixelDifferences needs a step of at least 1");
    if (expected.width != actual.width || expected.height != actual.height)
        return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
               ", expected " + std::to_string(expected.width) + "x" +
               std::to_string(expected.height);
    constexpr int reportedAtMost = 8;
    std::ostringstream first;
    first << std::uppercase << std::setfill('0');
    long differing = 0, sampled = 0;
    for (int y = 0; y < expected.height; y += step) {
        for (int x = 0; x < expected.width; x += step) {
            ++sampled;
            const uint32_t a = expected.at(x, y), b = actual.at(x, y);
            int worst = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>(a >> shift & 0xFF) -
                                                 static_cast<int>(b >> shift & 0xFF)));
            if (worst <= tolerance)
                continue;
            if (differing++ < reportedAtMost)
                first << std::dec << "\n  (" << x << "," << y << ") expected #" << std::hex
                      << std::setw(6) << (a & 0xFFFFFFu) << ", got #" << std::setw(6)
                      << (b & 0xFFFFFFu);
        }
    }
    if (differing == 0)
        return {};
    return std::to_string(differing) + " of " + std::to_string(sampled) +
           " sampled pixels differ by more than " + std::to_string(tolerance) +
           "; the first:" + first.str();
}

}  // namespace kelvarotest
