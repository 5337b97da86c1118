// Strips joined at restart markers. A strip encoded on its own is what the data after a restart
// marker is: DC predictions begin at 0 and the data ends on a byte boundary. At 4:2:0 nothing of
// the encoding looks past the 16 rows of an MCU row, so strips of whole MCU rows give the
// coefficients of one call over the whole picture.
#include "stripencoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace kelvarobench {

namespace {

constexpr int McuRows = 16;  // pixel rows of an MCU row at 4:2:0
constexpr int McuColumns = 16;
// A strip's pixels are about this many bytes, so that a core's cache holds the strip it encodes.
constexpr int64_t StripBytes = int64_t{1} << 20;
// The restart interval, in MCUs, is a 16-bit field.
constexpr int64_t LongestInterval = 0xFFFF;

struct File {
    std::unique_ptr<unsigned char, void (*)(unsigned char *)> bytes{nullptr, tjFree};
    size_t size = 0;
};

File encodeRows(tjhandle encoder, const uint32_t *rows, int width, int height) {
    File file;
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(encoder, reinterpret_cast<const unsigned char *>(rows), width,
                                   width * 4, height, TJPF_BGRX, &out, &size, TJSAMP_420,
                                   PrintQuality, 0);
    file.bytes.reset(out);
    file.size = size;
    if (status != 0)
        throw std::runtime_error(std::string("TurboJPEG cannot encode a strip: ") +
                                 tjGetErrorStr2(encoder));
    return file;
}

// Rows per strip: whole MCU rows, about StripBytes of pixels, within the restart interval.
int stripRows(int width) {
    const int64_t mcusAcross = (width + McuColumns - 1) / McuColumns;
    const int64_t mcuRows = std::clamp<int64_t>(StripBytes / (int64_t{width} * 4 * McuRows), 1,
                                                LongestInterval / mcusAcross);
    return static_cast<int>(mcuRows * McuRows);
}

// Where a TurboJPEG file's parts are, as offsets: the picture height in the SOF0 segment, the SOS
// marker, and the entropy-coded data after the SOS segment, which ends at the final EOI.
struct Parts {
    size_t height = 0;
    size_t scan = 0;
    size_t data = 0;
};

Parts partsOf(const File &file) {
    const unsigned char *b = file.bytes.get();
    Parts parts;
    for (size_t at = 2; at + 4 <= file.size && b[at] == 0xFF;) {
        const unsigned marker = b[at + 1];
        const size_t length = static_cast<size_t>(b[at + 2] << 8 | b[at + 3]);
        if (marker == 0xC0)
            parts.height = at + 5;
        if (marker == 0xDD || (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4))
            break;  // a restart interval or a frame other than baseline: not ours to join
        if (marker == 0xDA && parts.height != 0) {
            parts.scan = at;
            parts.data = at + 2 + length;
            return parts;
        }
        at += 2 + length;
    }
    throw std::runtime_error("TurboJPEG wrote a strip that cannot be joined");
}

// The first strip's headers with the whole height and a restart interval of one strip, then the
// data of every strip, RST0 to RST7 in turn between them, then EOI.
std::vector<unsigned char> join(const std::vector<File> &strips, int height,
                                int64_t restartInterval) {
    const Parts head = partsOf(strips.front());
    const unsigned char *first = strips.front().bytes.get();
    std::vector<unsigned char> out;
    size_t total = head.data + 6;
    for (const File &strip : strips)
        total += strip.size;
    out.reserve(total);
    out.insert(out.end(), first, first + head.scan);
    out[head.height] = static_cast<unsigned char>(height >> 8);
    out[head.height + 1] = static_cast<unsigned char>(height);
    const unsigned char restarts[] = {0xFF, 0xDD, 0x00, 0x04,
                                      static_cast<unsigned char>(restartInterval >> 8),
                                      static_cast<unsigned char>(restartInterval)};
    out.insert(out.end(), std::begin(restarts), std::end(restarts));
    out.insert(out.end(), first + head.scan, first + head.data);
    for (size_t i = 0; i < strips.size(); ++i) {
        const unsigned char *b = strips[i].bytes.get();
        out.insert(out.end(), b + partsOf(strips[i]).data, b + strips[i].size - 2);
        out.push_back(0xFF);
        out.push_back(i + 1 < strips.size() ? static_cast<unsigned char>(0xD0 + i % 8) : 0xD9);
    }
    return out;
}

}  // namespace

std::vector<unsigned char> encodeInStrips(const uint32_t *pixels, int width, int height,
                                          unsigned threads, const StripMaker &make) {
    const int rows = std::min(stripRows(width), height);
    const size_t count = static_cast<size_t>((height + rows - 1) / rows);
    std::vector<File> strips(count);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        const std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
        try {
            if (!encoder)
                throw std::runtime_error("no TurboJPEG encoder");
            for (size_t i; !failed && (i = next++) < count;) {
                const int top = static_cast<int>(i) * rows;
                const int strip = std::min(rows, height - top);
                if (make)
                    make(top, strip);
                strips[i] = encodeRows(encoder.get(), pixels + static_cast<size_t>(top) * width,
                                       width, strip);
            }
        } catch (const std::exception &) {
            failed = true;
        }
    };
    std::vector<std::thread> pool;
    try {
        for (unsigned t = 1; t < std::min<size_t>(std::max(threads, 1u), count); ++t)
            pool.emplace_back(work);
    } catch (const std::system_error &) {
        // The threads that did start share the strips with this one.
    }
    work();
    for (std::thread &thread : pool)
        thread.join();
    if (failed)
        throw std::runtime_error("the floor's strip encoder failed");
    if (count == 1) {
        const unsigned char *b = strips.front().bytes.get();
        return {b, b + strips.front().size};
    }
    const int64_t mcusAcross = (width + McuColumns - 1) / McuColumns;
    return join(strips, height, mcusAcross * (rows / McuRows));
}

}  // namespace kelvarobench
