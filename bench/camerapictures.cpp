// Camera-like pictures: the fixtures' 640 x 480 photographs, enlarged bilinearly, with grain.
#include "camerapictures.h"

#include "floorio.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kelvarobench {

namespace {

struct Photo {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // three bytes a pixel, rows back to back
};

using Handle = std::unique_ptr<void, int (*)(tjhandle)>;

// The picture of the JPEG that starts at offset, or an empty photo when none starts there.
Photo decodeAt(const std::vector<unsigned char> &file, size_t offset) {
    // The unique_ptr calls tjDestroy on every return; a header or decode failure gives a photo
    // with no pixels, which callers test with rgb.empty().
    const Handle decoder(tjInitDecompress(), tjDestroy);
    Photo photo;
    int subsampling = 0, colourspace = 0;
    const unsigned char *data = file.data() + offset;
    const size_t size = file.size() - offset;
    if (!decoder || tjDecompressHeader3(decoder.get(), data, size, &photo.width, &photo.height,
                                        &subsampling, &colourspace) != 0)
        return {};
    photo.rgb.resize(static_cast<size_t>(photo.width) * photo.height * 3);
    // Pitch 0 means rows packed at width * 3 bytes, matching Photo's layout.
    if (tjDecompress2(decoder.get(), data, size, photo.rgb.data(), photo.width, 0, photo.height,
                      TJPF_RGB, 0) != 0)
        return {};
    return photo;
}

// The first and the second picture of an MPO file: the second is the next whole JPEG of the
// same size after the first picture's data (the smaller ones inside are thumbnails).
std::pair<Photo, Photo> stereoPair(const std::string &path) {
    const std::vector<unsigned char> file = readWhole(path);
    Photo first = decodeAt(file, 0);
    if (first.rgb.empty())
        throw std::runtime_error("cannot decode the first picture of " + path);
    // Starts at 4 to pass the first picture's own start at 0; a candidate needs a start marker,
    // the first picture's size and a place beyond a third of the file, so earlier matches are
    // skipped.
    for (size_t at = 4; at + 3 < file.size(); ++at) {
        if (file[at] != 0xFF || file[at + 1] != 0xD8 || file[at + 2] != 0xFF)
            continue;
        Photo second = decodeAt(file, at);
        if (second.width == first.width && second.height == first.height && at > file.size() / 3)
            return {std::move(first), std::move(second)};
    }
    throw std::runtime_error("no second picture in " + path);
}

const Photo &scene(int index) {
    // Built once, on the first call, and kept for the process; order is first fixture right, left,
    // then second fixture right, left. at() throws for an index outside 0 to 3.
    static const std::vector<Photo> scenes = [] {
        std::vector<Photo> all;
        for (const char *name : {"sugarshack.mpo", "frozenpond.mpo"}) {
            auto [right, left] = stereoPair(std::string(KELVARO_FIXTURES_DIR) + "/mpo/" + name);
            all.push_back(std::move(right));
            all.push_back(std::move(left));
        }
        return all;
    }();
    return scenes.at(static_cast<size_t>(index));
}

// A fast, repeatable generator of roughly normal noise: the sum of four uniform bytes, centred.
class Grain {
public:
    explicit Grain(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15u + 1) {}
    double next() {
        // A xorshift step; the same seed always gives the same sequence, which is what makes equal
        // arguments give equal bytes.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        const uint64_t s = state_;
        // The sum lies between 0 and 1020 with mean 510, so the result stays within about -3.45 to
        // +3.45.
        const int sum = int(s & 0xFF) + int(s >> 8 & 0xFF) + int(s >> 16 & 0xFF) + int(s >> 24 & 0xFF);
        return (sum - 510) / 147.8;  // standard deviation 1
    }

private:
    uint64_t state_;
};

}  // namespace

std::string cameraLikeJpeg(int width, int height, int sceneIndex) {
    if (width < 1 || height < 1)
        throw std::invalid_argument("a camera-like picture needs a size");
    const Photo &photo = scene(sceneIndex);
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    // Seeded from the scene, so scene 0 uses seed 1; the same scene gives the same grain at every
    // size.
    Grain grain(static_cast<uint64_t>(sceneIndex) + 1);
    // Pixel centres are aligned: from 640 to 2592, sx is about 0.247, and x = 0 maps to 0.5 *
    // 0.247 - 0.5 = -0.38, clamped to 0.
    const double sx = static_cast<double>(photo.width) / width;
    const double sy = static_cast<double>(photo.height) / height;
    for (int y = 0; y < height; ++y) {
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, photo.height - 1.0);
        // The neighbour is clamped to the last row, so the bottom edge repeats instead of reading
        // past the picture.
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, photo.height - 1);
        const double wy = fy - y0;
        for (int x = 0; x < width; ++x) {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, photo.width - 1.0);
            const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, photo.width - 1);
            const double wx = fx - x0;
            // Sensor grain: mostly in luminance, a little in colour.
            const double luminance = 3.0 * grain.next();
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](int px, int py) {
                    return photo.rgb[(static_cast<size_t>(py) * photo.width + px) * 3 + c];
                };
                const double v = (at(x0, y0) * (1 - wx) + at(x1, y0) * wx) * (1 - wy) +
                                 (at(x0, y1) * (1 - wx) + at(x1, y1) * wx) * wy;
                // Rounded, then clamped, so grain on a value near 0 or 255 cannot wrap around.
                rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<unsigned char>(
                    std::clamp(std::lround(v + luminance + 1.2 * grain.next()), 0L, 255L));
            }
        }
    }
    const Handle encoder(tjInitCompress(), tjDestroy);
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int status = encoder ? tjCompress2(encoder.get(), rgb.data(), width, 0, height, TJPF_RGB,
                                             &jpeg, &size, TJSAMP_422, CameraQuality, 0)
                               : -1;
    // Owned before the status check, so the buffer is freed on the throw as well as after the
    // copy.
    const std::unique_ptr<unsigned char, void (*)(unsigned char *)> owned(jpeg, tjFree);
    if (status != 0)
        throw std::runtime_error("cannot encode a camera-like picture");
    // Copied out while owned still holds the buffer; it is freed when the function returns.
    return std::string(reinterpret_cast<const char *>(jpeg), size);
}

}  // namespace kelvarobench
