// The palette calculator's picture work written out plainly, as the oracle the plug-in's faster
// code must match byte for byte: a linear nearest search per pixel, and a scan of every counter
// per palette choice.
#pragma once

#include <cstdint>
#include <vector>

namespace plugintest::reference {

enum class Method { Plain, CarryError, FloydSteinberg };

// The index buffer of a width x height picture of 0xAARRGGBB pixels (alpha ignored), searched
// among the first `count` entries (none below 1, at most 256).
std::vector<uint8_t> indexes(const std::vector<uint32_t> &pixels, int32_t width, int32_t height,
                             const std::vector<uint32_t> &entries, int32_t count, Method method);

// The 256 entries that palette construction chooses for the pixels.
std::vector<uint32_t> palette(const std::vector<uint32_t> &pixels);

}  // namespace plugintest::reference
