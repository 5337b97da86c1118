// The libjpeg-turbo calls, and nothing else: every call is checked, and a failure gives nil or
// nullopt with the handle and buffers released.
//
// A large picture is encoded in horizontal strips on helper threads, one TurboJPEG call per strip,
// and the strips are joined into one baseline JPEG with a restart marker between them. The joined
// file holds exactly the coefficients of a single call's file, so both decode to the same pixels:
// at 4:2:0 the encoder's colour conversion, chroma averaging and DCT never look past the 16 rows
// of an MCU row, and only the last strip ends inside one, where a single call pads the same way.
// A restart is what a strip's own encoding already is: DC predictions start at 0 and the data
// ends byte-aligned, padded with 1 bits.
#include "jpegcodec.h"

#include "parallel.h"
#include "pictureaccess.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace framework::jpeg {

namespace {

struct DestroyHandle {
    void operator()(void *handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, DestroyHandle>;

static_assert(sizeof(unsigned long) >= sizeof(size_t), "TurboJPEG sizes are unsigned long");

// A warning (premature end of data, a corrupt segment) stops the decoder instead of letting it
// fill the rest with grey. LIMITSCANS refuses progressive files with absurd scan counts, which
// would otherwise take minutes to decode.
constexpr int DecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

// An MCU at 4:2:0 is 16 x 16 pixels.
constexpr int32_t McuSize = 16;
// The restart interval of the joined file counts the MCUs of one strip in a 16-bit field.
constexpr int64_t MaxRestartInterval = 0xFFFF;
// A strip of about a quarter of a megapixel, a millisecond's work for TurboJPEG. Measured on 8
// threads at 5184 x 4195: strips of 16 to 80 rows all take 14 ms, strips of 528 rows (one per
// thread) 20 ms; small strips also leave less to wait for when one thread is held up.
constexpr int64_t StripPixels = int64_t{1} << 18;

// Encodes height rows of 32-bit pixels, rows pitch bytes apart, with the program's settings.
std::optional<Encoded> encodeRows(tjhandle handle, const unsigned char *pixels, int32_t width,
                                  int32_t height, size_t pitch) {
    // The encoder allocates and grows the buffer itself: measured faster than handing it a
    // worst-case buffer, whose fresh pages all fault in.
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    const int status = tjCompress2(handle, pixels, width, static_cast<int>(pitch), height,
                                   TJPF_BGRX, &out, &outSize, TJSAMP_420, Quality, 0);
    Encoded result;
    result.data.reset(out);  // owned even after a failure, which may leave a buffer behind
    if (status != 0 || !out)
        return std::nullopt;
    result.size = outSize;
    return result;
}

// Where the parts of one TurboJPEG file are that joining needs, as byte offsets.
struct Layout {
    size_t frameHeight;  // the frame header's 16-bit picture height
    size_t scanHeader;   // the SOS marker
    size_t scanData;     // the entropy-coded data, which runs up to the final EOI
};

uint16_t bigEndian16(const unsigned char *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The layout of a baseline file with one scan and no restart interval, which is what TurboJPEG
// writes at these settings; nullopt for anything else, so that no file is joined from parts that
// cannot be joined.
std::optional<Layout> layoutOf(const Encoded &file) {
    const unsigned char *d = file.data.get();
    const size_t n = file.size;
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8 || d[n - 2] != 0xFF || d[n - 1] != 0xD9)
        return std::nullopt;
    std::optional<size_t> frameHeight;
    size_t at = 2;
    while (at + 4 <= n - 2) {
        const unsigned marker = d[at + 1];
        const size_t length = bigEndian16(d + at + 2);
        if (d[at] != 0xFF || length < 2 || at + 2 + length > n - 2)
            return std::nullopt;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // SOF0 alone: baseline, Huffman-coded. Its height follows the length and precision.
            if (marker != 0xC0 || length < 8 || frameHeight)
                return std::nullopt;
            frameHeight = at + 5;
        } else if (marker == 0xDD) {
            return std::nullopt;
        } else if (marker == 0xDA) {
            if (!frameHeight)
                return std::nullopt;
            return Layout{*frameHeight, at, at + 2 + length};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// One baseline JPEG of the whole picture from the strips, top to bottom: the first strip's headers
// with the full height and a restart interval of one strip's MCUs, then every strip's
// entropy-coded data, RST0 to RST7 in turn between them, then EOI.
std::optional<Encoded> join(const std::vector<Encoded> &strips, int32_t height,
                            int64_t restartInterval) {
    std::vector<Layout> layouts;
    layouts.reserve(strips.size());
    size_t total = 0;
    for (const Encoded &strip : strips) {
        const std::optional<Layout> layout = layoutOf(strip);
        if (!layout)
            return std::nullopt;
        layouts.push_back(*layout);
        total += strip.size - 2 - layout->scanData + 2;  // data, and the RSTn or EOI after it
    }
    constexpr size_t DefineRestartSize = 6;
    const size_t headers = layouts.front().scanData;
    total += headers + DefineRestartSize;

    if (total > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    Encoded joined;
    joined.data.reset(static_cast<unsigned char *>(tjAlloc(static_cast<int>(total))));
    if (!joined.data)
        return std::nullopt;
    unsigned char *out = joined.data.get();
    const unsigned char *first = strips.front().data.get();
    const Layout &firstLayout = layouts.front();
    std::memcpy(out, first, firstLayout.scanHeader);
    out[firstLayout.frameHeight] = static_cast<unsigned char>(height >> 8);
    out[firstLayout.frameHeight + 1] = static_cast<unsigned char>(height);
    out += firstLayout.scanHeader;
    const unsigned char defineRestart[DefineRestartSize] = {
        0xFF, 0xDD, 0x00, 0x04, static_cast<unsigned char>(restartInterval >> 8),
        static_cast<unsigned char>(restartInterval)};
    out = std::copy(std::begin(defineRestart), std::end(defineRestart), out);
    out = std::copy(first + firstLayout.scanHeader, first + firstLayout.scanData, out);
    for (size_t i = 0; i < strips.size(); ++i) {
        const unsigned char *data = strips[i].data.get();
        out = std::copy(data + layouts[i].scanData, data + strips[i].size - 2, out);
        *out++ = 0xFF;
        *out++ = i + 1 < strips.size() ? static_cast<unsigned char>(0xD0 + i % 8) : 0xD9;
    }
    joined.size = static_cast<size_t>(out - joined.data.get());
    return joined;
}

// The strip height in pixels for a picture encoded with this many threads in all: a whole number
// of MCU rows, within the restart interval's limit; 0 when one call is best.
int32_t plannedStripHeight(int32_t width, int32_t height, unsigned threads) {
    if (threads < 2 || int64_t{width} * height < 2 * StripPixels)
        return 0;
    const int64_t mcuColumns = (width + McuSize - 1) / McuSize;
    const int64_t mcuRows = std::clamp<int64_t>(StripPixels / (int64_t{width} * McuSize), 1,
                                                MaxRestartInterval / mcuColumns);
    return static_cast<int32_t>(mcuRows * McuSize);
}

// Why the decoder stopped, from its message: libjpeg's texts for these failures have stayed the
// same for decades ("Insufficient memory (case 4)", "Unsupported JPEG data precision 12",
// "Unsupported JPEG process: SOF type 0xc3", "Unsupported color conversion request"). Anything
// else, "Unsupported marker type" among it, is damage.
PictureProblem::Reason decoderProblem(tjhandle handle) {
    const std::string_view message = tjGetErrorStr2(handle);
    if (message.find("Insufficient memory") != std::string_view::npos)
        return PictureProblem::NotEnoughMemory;
    if (message.starts_with("Unsupported JPEG") ||
        message.starts_with("Unsupported color conversion"))
        return PictureProblem::UnsupportedKind;
    return PictureProblem::Damaged;
}

// The smallest scale not above 1 at which a width x height picture still covers fitWidth x
// fitHeight, or its own size where that is smaller.
tjscalingfactor smallestCovering(int width, int height, int32_t fitWidth, int32_t fitHeight) {
    const int wantWidth = std::min<int64_t>(width, std::max<int32_t>(fitWidth, 1));
    const int wantHeight = std::min<int64_t>(height, std::max<int32_t>(fitHeight, 1));
    tjscalingfactor best{1, 1};
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom || int64_t{f.num} * best.denom >= int64_t{best.num} * f.denom)
            continue;
        if (TJSCALED(width, f) >= wantWidth && TJSCALED(height, f) >= wantHeight)
            best = f;
    }
    return best;
}

}  // namespace

void FreeWithTurboJpeg::operator()(unsigned char *p) const { tjFree(p); }

bool hasSignature(const unsigned char *data, size_t size) {
    return size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

PictureRead decode(const unsigned char *data, size_t size, int32_t fitWidth, int32_t fitHeight) {
    const auto failure = [](PictureProblem::Reason reason) {
        return PictureRead{nullptr, {reason}};
    };
    Handle handle(tjInitDecompress());
    if (!handle)
        return failure(PictureProblem::NotEnoughMemory);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling,
                            &colorspace) != 0)
        return failure(decoderProblem(handle.get()));
    // A header cut short before the frame's size can pass without an error, but gives no size.
    if (width < 1 || height < 1)
        return failure(PictureProblem::Damaged);
    if (!PictureAccess::sizeAllowed(width, height))
        return failure(PictureProblem::TooLarge);
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
        return failure(PictureProblem::UnsupportedKind);
    const tjscalingfactor scale = smallestCovering(width, height, fitWidth, fitHeight);
    const int scaledWidth = TJSCALED(width, scale);
    const int scaledHeight = TJSCALED(height, scale);
    Ref<Picture> picture = PictureAccess::uninitialised(scaledWidth, scaledHeight);
    if (!picture)
        return failure(PictureProblem::NotEnoughMemory);
    // BGRA with alpha 0xFF is the picture's own word 0xAARRGGBB, so no conversion pass follows.
    auto *pixels = reinterpret_cast<unsigned char *>(picture->pixels());
    const int pitch = static_cast<int>(picture->bytesPerRow());
    if (tjDecompress2(handle.get(), data, size, pixels, scaledWidth, pitch, scaledHeight,
                      TJPF_BGRA, DecodeFlags) != 0)
        return failure(decoderProblem(handle.get()));
    return {picture, {}};
}

std::optional<Encoded> encode(const Picture &picture, Meanwhile meanwhile) {
    const unsigned helpers = parallel::helperThreads();
    return encodeInStrips(picture,
                          plannedStripHeight(picture.Width(), picture.Height(), helpers + 1),
                          helpers, meanwhile);
}

std::optional<Encoded> encodeInStrips(const Picture &picture, int32_t stripHeight,
                                      unsigned helpers, Meanwhile meanwhile) {
    const int32_t width = picture.Width();
    const int32_t height = picture.Height();
    const auto *pixels = reinterpret_cast<const unsigned char *>(picture.pixels());
    const size_t pitch = picture.bytesPerRow();
    const int64_t mcuColumns = (width + McuSize - 1) / McuSize;
    const auto inOneCall = [&]() -> std::optional<Encoded> {
        Handle handle(tjInitCompress());
        if (!handle)
            return std::nullopt;
        return encodeRows(handle.get(), pixels, width, height, pitch);
    };
    if (stripHeight <= 0 || stripHeight % McuSize != 0 || stripHeight >= height ||
        mcuColumns * (stripHeight / McuSize) > MaxRestartInterval)
        return inOneCall();

    const size_t count = static_cast<size_t>((height + stripHeight - 1) / stripHeight);
    std::vector<Encoded> strips(count);
    parallel::Parts parts(count);
    std::atomic<bool> failed{false};
    parallel::onThreads(static_cast<unsigned>(std::min<size_t>(helpers, count - 1)), [&] {
        Handle handle(tjInitCompress());
        if (!handle) {
            failed = true;
            return;
        }
        while (const std::optional<size_t> i = parts.next()) {
            if (failed)
                return;
            const int32_t top = static_cast<int32_t>(*i) * stripHeight;
            std::optional<Encoded> strip =
                encodeRows(handle.get(), pixels + static_cast<size_t>(top) * pitch, width,
                           std::min(stripHeight, height - top), pitch);
            if (!strip) {
                failed = true;
                return;
            }
            strips[*i] = std::move(*strip);
        }
    }, meanwhile);
    if (failed)
        return std::nullopt;
    std::optional<Encoded> joined = join(strips, height, mcuColumns * (stripHeight / McuSize));
    // Strips that cannot be joined (a TurboJPEG that lays its files out otherwise) still make a
    // print, only without the helpers.
    return joined ? std::move(joined) : inOneCall();
}

}  // namespace framework::jpeg
