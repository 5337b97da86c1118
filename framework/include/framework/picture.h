// Pictures: 32-bit pixel buffers, and the two ways the program reaches their pixels: drawing with
// Graphics and single pixels through RGBSurface.
//
// Storage: one buffer per picture, rows top to bottom and back to back, each pixel the
// little-endian word 0xAARRGGBB (bytes B, G, R, A in memory). A new picture is opaque white.
#pragma once

#include "framework/meanwhile.h"
#include "framework/object.h"
#include "framework/properties.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace framework {

class FolderItem;
class Graphics;
class Picture;
struct PictureLock;
class RGBSurface;

// Gives a picture's pixel buffer back: to the heap, or for a large buffer, a mapping of its own,
// to the system.
struct PixelRelease {
    size_t mappedBytes = 0;  // 0 for a buffer from the heap
    void operator()(uint32_t *pixels) const;
};
using PixelBuffer = std::unique_ptr<uint32_t[], PixelRelease>;

// Why a file gives no picture.
struct PictureProblem {
    enum Reason {
        None,             // the file gave its picture
        Missing,          // no such file
        NotAFile,         // a folder, a device or a pipe
        CannotOpen,       // it exists but cannot be read (systemError says why)
        Empty,
        NotAPicture,      // neither a JPEG nor a picture the toolkit reads
        TooLarge,         // over Picture::MaxPixels
        UnsupportedKind,  // a JPEG the decoder cannot turn into colour pixels (CMYK, 12-bit)
        Damaged,          // a JPEG that is cut short or corrupt
        NotEnoughMemory,  // memory for the picture, or for decoding it, could not be had
    };
    Reason reason = None;
    int systemError = 0;  // errno for CannotOpen, else 0
};

// A file's picture, or why there is none: picture is nil exactly when problem is not None.
struct PictureRead {
    Ref<Picture> picture;
    PictureProblem problem;
};

class Picture : public Object {
public:
    // The largest picture that Open decodes or New makes, in pixels.
    static constexpr int64_t MaxPixels = 150'000'000;

    // New Picture(width, height, depth): depth 32 only; opaque white. Nil when a size is below 1,
    // the picture would exceed MaxPixels, or the memory cannot be had. A large picture is painted
    // white on helper threads, while the calling thread does with events what meanwhile says.
    static Ref<Picture> New(int32_t width, int32_t height, int32_t depth,
                            Meanwhile meanwhile = Meanwhile::HoldEvents);
    // A fit so large that every picture is decoded at its full size.
    static constexpr int32_t FullSize = 2147483647;

    // Reads a JPEG (libjpeg-turbo) or any other format the toolkit reads, and says why when it
    // gives no picture: for a missing, empty, truncated, corrupt or oversized file, when memory
    // runs out; a decoder warning counts as damage. A file that starts like a JPEG (FF D8) is
    // read as one; the format is told by the file's first bytes, not its name. Transparent parts of
    // other formats come out as white paper.
    // A JPEG is decoded at the smallest of the decoder's scales (1/8 to 1) whose picture still
    // covers fitWidth x fitHeight, other formats at full size. The answer is the same at every
    // scale, since the decoder reads all of the file's coded data and meets the same damage and
    // warnings (only memory may suffice for a small scale and not for the full one). A nil file
    // raises NilObjectException.
    static PictureRead Read(const Ref<FolderItem> &file, int32_t fitWidth = FullSize,
                            int32_t fitHeight = FullSize);
    // Reads the files side by side on helper threads, each as Read does; the answers in the
    // files' order. While they are read, the calling thread does with events what meanwhile
    // says. A nil file raises NilObjectException before any is read.
    static std::vector<PictureRead> Read(const std::vector<Ref<FolderItem>> &files,
                                         int32_t fitWidth, int32_t fitHeight, Meanwhile meanwhile);
    // The picture that Read gives, nil when there is none.
    static Ref<Picture> Open(const Ref<FolderItem> &file);
    static Ref<Picture> Open(const Ref<FolderItem> &file, int32_t fitWidth, int32_t fitHeight);
    // Opens the files side by side on helper threads, each as Open does; the pictures in the
    // files' order, nil where Open would give nil. While they are read, the calling thread does
    // with events what meanwhile says. A nil file raises NilObjectException before any is read.
    static std::vector<Ref<Picture>> Open(const std::vector<Ref<FolderItem>> &files,
                                          Meanwhile meanwhile);
    // The same, each picture decoded small as Open(file, fitWidth, fitHeight) decodes it.
    static std::vector<Ref<Picture>> Open(const std::vector<Ref<FolderItem>> &files,
                                          int32_t fitWidth, int32_t fitHeight, Meanwhile meanwhile);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    // A Graphics that draws into this picture.
    Ref<framework::Graphics> Graphics();
    // Pixel access to this picture: always the same surface object, so that asking for it per
    // pixel costs no allocation. Programs ask for it per pixel, so it is inline (defined below)
    // and hands out the picture's own reference without counting: copy it into a Ref of your own
    // to keep the surface beyond the picture's life.
    const Ref<framework::RGBSurface> &RGBSurface();

    // Raw rows: Width() words each, back to back.
    uint32_t *row(int32_t y) { return pixels_.get() + static_cast<size_t>(y) * width_; }
    const uint32_t *row(int32_t y) const { return pixels_.get() + static_cast<size_t>(y) * width_; }
    uint32_t *pixels() { return pixels_.get(); }
    const uint32_t *pixels() const { return pixels_.get(); }
    size_t bytesPerRow() const { return static_cast<size_t>(width_) * 4; }

private:
    Picture(int32_t width, int32_t height, PixelBuffer pixels);
    friend class PictureAccess;
    // Makes the surface on the first request.
    void makeSurface();

    int32_t width_;
    int32_t height_;
    PixelBuffer pixels_;
    Ref<framework::RGBSurface> surface_;
    // The record of a plug-in's description lock, from the first lock to the last unlock.
    std::unique_ptr<PictureLock> pluginLock_;

public:
    ~Picture() override;
};

// Reads and writes single pixels of one picture; colours are 0x00RRGGBB. A pixel outside the
// picture raises OutOfBoundsException. The picture owns its surface; a surface kept after its
// picture has gone raises NilObjectException when used.
class RGBSurface : public Object {
public:
    explicit RGBSurface(framework::Picture *picture) : picture_(picture) {}
    Color Pixel(int32_t x, int32_t y) const { return at(x, y) & 0x00FFFFFFu; }
    // Writes the colour as an opaque pixel (alpha 0xFF).
    void Pixel(int32_t x, int32_t y, Color color) {
        at(x, y) = 0xFF000000u | (color & 0x00FFFFFFu);
    }

private:
    // Inline because programs call it once per pixel over whole photographs.
    uint32_t &at(int32_t x, int32_t y) const {
        if (!picture_)
            throw NilObjectException();
        framework::Picture &picture = *picture_;
        if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(picture.Width()) ||
            static_cast<uint32_t>(y) >= static_cast<uint32_t>(picture.Height()))
            throwOutOfBounds(x, y);
        return picture.row(y)[x];
    }
    [[noreturn]] void throwOutOfBounds(int32_t x, int32_t y) const;
    friend class Picture;

    framework::Picture *picture_;
};

inline const Ref<RGBSurface> &Picture::RGBSurface() {
    if (!surface_)
        makeSurface();
    return surface_;
}

}  // namespace framework
