// Synthetic pictures for the picture, graphics and JPEG tests.
#pragma once

#include "framework/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kelvarotest {

// Like a photograph as far as a JPEG encoder can tell: smooth colour gradients across the frame
// with a fine luminance texture and a little noise on top. Opaque.
inline framework::Ref<framework::Picture> photoLike(int32_t width, int32_t height) {
    auto picture = framework::Picture::New(width, height, 32);
    const double tau = 2 * std::numbers::pi;
    std::vector<double> redX(width), blueXc(width), blueXs(width), textureX(width);
    std::vector<double> redY(height), blueYc(height), blueYs(height), textureY(height);
    std::vector<double> green(width + height);
    for (int32_t x = 0; x < width; ++x) {
        redX[x] = std::sin(tau * 1.3 * x / width + 0.5);
        blueXc[x] = std::cos(tau * 0.5 * x / width);
        blueXs[x] = std::sin(tau * 0.5 * x / width);
        textureX[x] = std::sin(0.9 * x);
    }
    for (int32_t y = 0; y < height; ++y) {
        redY[y] = std::cos(tau * 0.7 * y / height);
        blueYc[y] = std::cos(tau * 1.1 * y / height);
        blueYs[y] = std::sin(tau * 1.1 * y / height);
        textureY[y] = std::sin(0.7 * y);
    }
    for (int32_t i = 0; i < width + height; ++i)
        green[i] = std::sin(tau * 2.0 * i / (width + height));

    uint32_t noise = 12345;
    const auto channel = [](double v) {
        return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    for (int32_t y = 0; y < height; ++y) {
        uint32_t *row = picture->row(y);
        for (int32_t x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 29) - 4;
            const double detail = 12 * textureX[x] * textureY[y] + grain;
            const double r = 128 + 90 * redX[x] * redY[y] + detail;
            const double g = 128 + 80 * green[x + y] + detail;
            const double b = 128 + 70 * (blueXc[x] * blueYc[y] + blueXs[x] * blueYs[y]) + detail;
            row[x] = 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
    return picture;
}

}  // namespace kelvarotest
