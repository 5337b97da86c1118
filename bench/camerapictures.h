// Camera-like pictures for the benchmarks, made from the real stereo photographs among the test
// fixtures: a smooth gradient decodes two to three times faster than a photograph, so figures
// taken on one flatter whatever decodes it.
#pragma once

#include <string>

namespace kelvarobench {

// The photographs the pictures are made from: each fixture's right (first) and left (second)
// picture of two real stereo photographs, in this order.
constexpr int CameraScenes = 4;
// The JPEG quality of the pictures, as cameras write their finest setting.
constexpr int CameraQuality = 95;

// A JPEG of width x height in the bytes of a camera's file: the scene (0 to CameraScenes - 1)
// enlarged smoothly to that size, with the grain of a camera sensor on top (luminance and a
// little colour noise), at CameraQuality and 4:2:2, as many cameras write. The same arguments give
// the same bytes. Throws std::runtime_error when the fixture cannot be read.
std::string cameraLikeJpeg(int width, int height, int scene);

}  // namespace kelvarobench
