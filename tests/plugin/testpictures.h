// Pixels and palettes the plug-in tests build their pictures from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace plugintest {

// 256 distinct entries; the blue byte 3 * i mod 256 alone tells them apart.
inline std::vector<uint32_t> numberedEntries() {
    std::vector<uint32_t> entries(256);
    for (uint32_t i = 0; i < 256; ++i)
        entries[i] = (0x010203u * i) & 0xFFFFFF;
    return entries;
}

// The index that numbered pixel (x, y) of a picture `width` wide shows.
inline uint8_t numberedIndex(int32_t width, int32_t x, int32_t y) {
    return static_cast<uint8_t>((y * width + x) * 7 + y);
}

// Pixels that each are exactly a numbered entry, with an alpha that must not matter.
inline std::vector<uint32_t> numberedPixels(int32_t width, int32_t height) {
    const std::vector<uint32_t> entries = numberedEntries();
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(entries[numberedIndex(width, x, y)] | static_cast<uint32_t>(x * 40 + y) << 24);
    return pixels;
}

inline std::vector<uint8_t> numberedIndexes(int32_t width, int32_t height) {
    std::vector<uint8_t> indexes;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            indexes.push_back(numberedIndex(width, x, y));
    return indexes;
}

inline std::vector<uint32_t> uniformPixels(int32_t width, int32_t height, uint32_t colour) {
    return std::vector<uint32_t>(static_cast<size_t>(width) * height, colour);
}

// Every channel of every pixel drawn at random.
inline std::vector<uint32_t> randomPixels(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t &pixel : pixels)
        pixel = static_cast<uint32_t>(random());
    return pixels;
}

// Something like a photograph: smooth gradients in a few regions, a flat sky, a hard edge, and
// sensor noise of a few levels.
inline std::vector<uint32_t> photoLikePixels(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> noise(-3, 3);
    auto channel = [&](int32_t value) { return static_cast<uint32_t>(std::clamp(value + noise(random), 0, 255)); };
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            int32_t r, g, b;
            if (y < height / 3) {  // sky
                r = 90 + 40 * y / height, g = 140 + 30 * y / height, b = 220;
            } else if (x < width / 2) {  // a lit wall
                r = 200 - 120 * x / width, g = 170 - 60 * y / height, b = 120 + 50 * x / width;
            } else {  // foliage in the shade
                r = 30 + 20 * ((x / 7 + y / 5) % 3), g = 90 + 60 * y / height, b = 40 + 30 * x / width;
            }
            pixels.push_back(0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b));
        }
    }
    return pixels;
}

}  // namespace plugintest
