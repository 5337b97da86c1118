// The libjpeg-turbo calls, and nothing else: every call is checked, and a failure gives nil or
// nullopt with the handle and buffers released.
#include "jpegcodec.h"

#include "pictureaccess.h"

#include <turbojpeg.h>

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

}  // namespace

void FreeWithTurboJpeg::operator()(unsigned char *p) const { tjFree(p); }

bool hasSignature(const unsigned char *data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

Ref<Picture> decode(const unsigned char *data, size_t size) {
    Handle handle(tjInitDecompress());
    if (!handle)
        return nullptr;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    const int header =
        tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace);
    if (header != 0)
        return nullptr;
    Ref<Picture> picture = PictureAccess::uninitialised(width, height);
    if (!picture)
        return nullptr;
    // BGRA with alpha 0xFF is the picture's own word 0xAARRGGBB, so no conversion pass follows.
    auto *pixels = reinterpret_cast<unsigned char *>(picture->pixels());
    const int pitch = static_cast<int>(picture->bytesPerRow());
    if (tjDecompress2(handle.get(), data, size, pixels, width, pitch, height, TJPF_BGRA,
                      DecodeFlags) != 0)
        return nullptr;
    return picture;
}

std::optional<Encoded> encode(const Picture &picture) {
    Handle handle(tjInitCompress());
    if (!handle)
        return std::nullopt;
    // The encoder allocates and grows the buffer itself: measured faster than handing it a
    // worst-case buffer, whose fresh pages all fault in.
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    const int status =
        tjCompress2(handle.get(), reinterpret_cast<const unsigned char *>(picture.pixels()),
                    picture.Width(), static_cast<int>(picture.bytesPerRow()), picture.Height(),
                    TJPF_BGRX, &out, &outSize, TJSAMP_420, Quality, 0);
    Encoded result;
    result.data.reset(out);  // owned even after a failure, which may leave a buffer behind
    if (status != 0 || !out)
        return std::nullopt;
    result.size = outSize;
    return result;
}

}  // namespace framework::jpeg
