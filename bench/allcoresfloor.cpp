// The all-cores floor: TurboJPEG's decoder and the floor's own magnification and strip encoder,
// on threads that it starts for each print and joins before it returns.
#include "allcoresfloor.h"

#include "floorio.h"
#include "stripencoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvarobench {

namespace {

// The program decodes as strictly: a warning is a failure, absurd scan counts are refused.
constexpr int DecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
constexpr uint32_t Paper = 0xFFFFFFFFu;

FloorPrint newPrint(int width, int height) {
    // Not value-initialised: every pixel is written, and clearing first would be a pass of its own.
    return {width, height, std::unique_ptr<uint32_t[]>(new uint32_t[size_t(width) * height])};
}

unsigned char *bytesOf(uint32_t *pixel) { return reinterpret_cast<unsigned char *>(pixel); }

// Runs every job at once, the last on the calling thread (and any whose thread the system will not
// start), and returns when all have ended; the first failure is thrown again here.
void sideBySide(const std::vector<std::function<void()>> &jobs) {
    std::vector<std::exception_ptr> failures(jobs.size());
    const auto run = [&](size_t i) {
        try {
            jobs[i]();
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 0; i + 1 < jobs.size(); ++i) {
        try {
            threads.emplace_back(run, i);
        } catch (const std::system_error &) {
            run(i);
        }
    }
    run(jobs.size() - 1);
    for (std::thread &thread : threads)
        thread.join();
    for (const std::exception_ptr &f : failures)
        if (f)
            std::rethrow_exception(f);
}

// Decodes the width x height JPEG file into the rows that start at `at`, `stride` words apart.
// Turned, the picture goes in turned half round: the decoder writes its rows bottom up, then each
// row is reversed in place.
void decodeInto(const std::string &path, uint32_t *at, size_t stride, int width, int height,
                bool turned) {
    const std::vector<unsigned char> jpeg = readWhole(path);
    const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (!decoder ||
        tjDecompressHeader3(decoder.get(), jpeg.data(), jpeg.size(), &w, &h, &subsampling,
                            &colourspace) != 0 ||
        w != width || h != height ||
        tjDecompress2(decoder.get(), jpeg.data(), jpeg.size(), bytesOf(at), width,
                      static_cast<int>(stride * 4), height, TJPF_BGRA,
                      DecodeFlags | (turned ? TJFLAG_BOTTOMUP : 0)) != 0)
        throw std::runtime_error("the floor cannot decode " + path);
    if (turned)
        for (int y = 0; y < height; ++y)
            std::reverse(at + y * stride, at + y * stride + width);
}

void save(const std::vector<unsigned char> &jpeg, const std::string &out) {
    replaceDurably(out, jpeg.data(), jpeg.size());
}

// ---- the loreo print's magnification

// Where a destination pixel samples one axis of the part magnified, length pixels long: between
// pixels first and second, second weighing weight / 256. Twice as large, destination pixel d's
// centre lies at (2d - 1) / 4 source pixels.
struct Tap {
    int first;
    int second;
    uint32_t weight;
};

Tap tapAt(int d, int length) {
    const int quarters = std::clamp(2 * d - 1, 0, 4 * (length - 1));
    const int first = quarters / 4;
    return {first, std::min(first + 1, length - 1), static_cast<uint32_t>(quarters % 4) * 64};
}

// p and q mixed channel by channel, q weighing weight / 256, rounded half up. Two channels share
// a 32-bit product, each within its 16 bits: a byte loop, which the optimised build does not
// vectorise, took half as long again.
uint32_t mix(uint32_t p, uint32_t q, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t blueRed =
        ((p & 0x00FF00FFu) * keep + (q & 0x00FF00FFu) * weight + 0x00800080u) >> 8 & 0x00FF00FFu;
    const uint32_t greenAlpha =
        ((p >> 8 & 0x00FF00FFu) * keep + (q >> 8 & 0x00FF00FFu) * weight + 0x00800080u) &
        0xFF00FF00u;
    return blueRed | greenAlpha;
}

struct Decoded {
    int width;
    int height;
    std::unique_ptr<uint32_t[]> pixels;
    const uint32_t *row(int y) const { return pixels.get() + static_cast<size_t>(y) * width; }
};

class Magnifier {
public:
    Magnifier(const Decoded &left, const Decoded &right)
        : left_(left), right_(right), skip_(left.width / 4) {
        const int length = left.width - skip_;
        for (int d = 0; d < left.width; ++d)
            across_.push_back(tapAt(d, length));
    }

    // Print rows [top, top + rows): each mixes two source rows, each mixed across first.
    void rows(FloorPrint &print, int top, int rows) const {
        const size_t width = static_cast<size_t>(print.width);
        std::vector<uint32_t> upper(width), lower(width);
        int upperRow = -1, lowerRow = -1;
        for (int y = top; y < top + rows; ++y) {
            const Tap down = tapAt(y, left_.height);
            if (down.first == lowerRow) {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            }
            if (down.first != upperRow)
                across(down.first, upper.data());
            upperRow = down.first;
            if (down.second != lowerRow)
                across(down.second, lower.data());
            lowerRow = down.second;
            uint32_t *out = print.pixels.get() + static_cast<size_t>(y) * width;
            for (size_t x = 0; x < width; ++x)
                out[x] = mix(upper[x], lower[x], down.weight);
        }
    }

private:
    // Source row y of both pictures mixed across into one print row.
    void across(int y, uint32_t *out) const {
        const uint32_t *l = left_.row(y) + skip_;
        const uint32_t *r = right_.row(y) + skip_;
        const size_t half = across_.size();
        for (size_t x = 0; x < half; ++x) {
            const Tap &t = across_[x];
            out[x] = mix(l[t.first], l[t.second], t.weight);
            out[half + x] = mix(r[t.first], r[t.second], t.weight);
        }
    }

    const Decoded &left_;
    const Decoded &right_;
    const int skip_;
    std::vector<Tap> across_;
};

}  // namespace

FloorPrint photoscopeOnAllCores(const PrintSources &sources, int printHeight, int lowerRow,
                                unsigned threads, const std::string &out) {
    const int w = sources.width, h = sources.height;
    FloorPrint print = newPrint(2 * w, printHeight);
    const size_t stride = static_cast<size_t>(print.width);
    uint32_t *const top = print.pixels.get();
    uint32_t *const lower = top + static_cast<size_t>(lowerRow) * stride;
    sideBySide({
        [&] { decodeInto(sources.firstL, top, stride, w, h, true); },
        [&] { decodeInto(sources.firstR, top + w, stride, w, h, true); },
        [&] { decodeInto(sources.secondR, lower, stride, w, h, false); },
        [&] { decodeInto(sources.secondL, lower + w, stride, w, h, false); },
        [&] {
            std::fill(top + h * stride, lower, Paper);
            std::fill(lower + h * stride, top + printHeight * stride, Paper);
        },
    });
    save(encodeInStrips(top, print.width, print.height, threads), out);
    return print;
}

FloorPrint loreoOnAllCores(const PrintSources &sources, unsigned threads, const std::string &out) {
    const int w = sources.width, h = sources.height;
    Decoded left{w, h, nullptr}, right{w, h, nullptr};
    sideBySide({
        [&] {
            left.pixels.reset(new uint32_t[size_t(w) * h]);
            decodeInto(sources.firstL, left.pixels.get(), size_t(w), w, h, false);
        },
        [&] {
            right.pixels.reset(new uint32_t[size_t(w) * h]);
            decodeInto(sources.firstR, right.pixels.get(), size_t(w), w, h, false);
        },
    });
    FloorPrint print = newPrint(2 * w, 2 * h);
    const Magnifier magnifier(left, right);
    save(encodeInStrips(print.pixels.get(), print.width, print.height, threads,
                        [&](int top, int rows) { magnifier.rows(print, top, rows); }),
         out);
    return print;
}

}  // namespace kelvarobench
