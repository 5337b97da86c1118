// JPEG decoding and encoding through libjpeg-turbo's TurboJPEG API, straight from and into a
// picture's 32-bit rows.
#pragma once

#include "framework/picture.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace framework::jpeg {

// Quality and subsampling of every JPEG the program writes.
constexpr int Quality = 90;
// The largest width or height that the encoder writes (TurboJPEG's limit).
constexpr int32_t MaxSide = 65500;

// True when data starts like a JPEG (the start-of-image marker FF D8); an MPO file does too, and
// its first picture is the one decoded. Such data is decoded as a JPEG and nothing else, so that a
// damaged one is never read leniently by another reader.
bool hasSignature(const unsigned char *data, size_t size);

// The picture at the smallest of the decoder's scales (1/8 to 1) whose picture is still at least
// fitWidth x fitHeight, or as large as the picture is when it is smaller; or why there is none:
// Damaged when the header is unreadable or the decoder reports any error or warning (a truncated
// or corrupt file must not come out as a picture with a grey band), TooLarge when the picture
// would exceed Picture::MaxPixels (refused before any pixel is decoded), UnsupportedKind for a
// kind the decoder cannot turn into colour pixels, NotEnoughMemory when memory runs out. At every
// scale the decoder reads all of the coded data, so it meets the same damage and warnings.
PictureRead decode(const unsigned char *data, size_t size, int32_t fitWidth, int32_t fitHeight);

struct FreeWithTurboJpeg {
    void operator()(unsigned char *p) const;
};

struct Encoded {
    std::unique_ptr<unsigned char, FreeWithTurboJpeg> data;
    size_t size = 0;
};

// The picture as a baseline JPEG, quality 90, 4:2:0; nullopt when the encoder fails. A large
// picture is encoded in strips on helper threads (encodeInStrips), which only the file's restart
// markers show: it decodes to the pixels that one encoder call's file decodes to. Meanwhile the
// calling thread does with events what meanwhile says.
std::optional<Encoded> encode(const Picture &picture, Meanwhile meanwhile);

// The picture as encode writes it, in strips of stripHeight rows, each encoded on whichever of
// the calling thread and up to `helpers` helper threads is free, and joined into one file with a
// restart marker between strips. A stripHeight that is not a positive multiple of 16 below the
// picture's height, or whose strips would hold more than 65535 MCUs, encodes in one call.
// Returns when every thread has ended; nullopt when an encoder call fails.
std::optional<Encoded> encodeInStrips(const Picture &picture, int32_t stripHeight,
                                      unsigned helpers,
                                      Meanwhile meanwhile = Meanwhile::HoldEvents);

}  // namespace framework::jpeg
