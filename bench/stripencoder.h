// The all-cores floor's JPEG encoder: a picture cut into horizontal strips, each strip encoded by
// TurboJPEG on threads of the floor's own, the strips joined into one baseline file with restart
// markers between them. Written for the benchmarks alone, apart from the program's encoder, so
// that what the program is measured against is not the program.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvarobench {

// The quality and subsampling of every print: quality 90, 4:2:0.
constexpr int PrintQuality = 90;

// Called on a strip's thread before the strip is encoded, with its first row and its number of
// rows, so that the rows can be made where they are encoded while they are still in the cache.
using StripMaker = std::function<void(int top, int rows)>;

// The width x height picture at pixels (32-bit words, bytes B, G, R and a fourth that is not
// read, rows back to back) as one baseline JPEG at PrintQuality and 4:2:0, encoded on `threads`
// threads: the calling thread and others that it starts and joins. make, when given, fills each
// strip's rows first. The file holds the coefficients that one TurboJPEG call over the whole
// picture gives, so it decodes to the same pixels. Throws std::runtime_error when TurboJPEG fails.
std::vector<unsigned char> encodeInStrips(const uint32_t *pixels, int width, int height,
                                          unsigned threads, const StripMaker &make = {});

}  // namespace kelvarobench
