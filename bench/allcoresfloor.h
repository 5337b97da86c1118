// The prints made on every core with TurboJPEG and code of the benchmark's own, apart from the
// program's code: the floor that the program's prints are measured against. Each source is read
// whole and decoded on a thread of its own, straight into its place in the print where the print
// holds it unscaled; the print is encoded in strips on the given number of threads and saved as
// the program saves (a new file in the same folder, fsync, rename).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kelvarobench {

// A print in the program's 32-bit words, 0xAARRGGBB (bytes B, G, R, A), rows back to back.
struct FloorPrint {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint32_t[]> pixels;
};

// The JPEG files of a stereo pair's pictures, first and second pair, each width x height.
struct PrintSources {
    std::string firstR, firstL, secondR, secondL;
    int width = 0;
    int height = 0;
};

// The photoscope print, 2 * width x printHeight: on top the first pair turned half round, L on
// the left; from row lowerRow on the second pair as it is, R on the left; white paper between.
// Saved to out. Throws std::runtime_error when a source is not width x height or cannot be read,
// decoded, encoded or saved.
FloorPrint photoscopeOnAllCores(const PrintSources &sources, int printHeight, int lowerRow,
                                unsigned threads, const std::string &out);

// The loreo print of the first pair, 2 * width x 2 * height: of each picture the part from a
// quarter of its width on, magnified twice bilinearly (samples at pixel centres held inside that
// part, weights in 1/256, across and then down, each rounded), L on the left. Saved to out.
// Throws as photoscopeOnAllCores does.
FloorPrint loreoOnAllCores(const PrintSources &sources, unsigned threads, const std::string &out);

}  // namespace kelvarobench
