// Pictures: construction, and Open (JPEG through libjpeg-turbo, other formats through Qt's
// readers). Invariant: every picture made here is opaque.
#include "framework/picture.h"

#include "fileio.h"
#include "framework/folderitem.h"
#include "framework/graphics.h"
#include "jpegcodec.h"
#include "pictureaccess.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
namespace { struct TempTimer { const char*n; std::chrono::steady_clock::time_point t=std::chrono::steady_clock::now(); TempTimer(const char*n):n(n){} ~TempTimer(){ std::fprintf(stderr,"PH %s %.1f\n",n,std::chrono::duration<double,std::milli>(std::chrono::steady_clock::now()-t).count()); } }; }
namespace framework {

namespace {

bool sizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width * height <= Picture::MaxPixels;
}

// Qt refuses to allocate an image above its limit; this one lets through what MaxPixels allows
// at four bytes a pixel.
constexpr int ReaderLimitMegabytes = static_cast<int>((Picture::MaxPixels * 4 >> 20) + 1);

// Premultiplied source pixels over white paper: each channel c + (255 - alpha).
void composeOverWhite(const QImage &premultiplied, Picture &picture) {
    for (int32_t y = 0; y < picture.Height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        uint32_t *out = picture.row(y);
        for (int32_t x = 0; x < picture.Width(); ++x) {
            const QRgb p = in[x];
            const int paper = 255 - qAlpha(p);
            out[x] = 0xFF000000u | static_cast<uint32_t>(qRed(p) + paper) << 16 |
                     static_cast<uint32_t>(qGreen(p) + paper) << 8 |
                     static_cast<uint32_t>(qBlue(p) + paper);
        }
    }
}

Ref<Picture> decodeWithToolkit(const FileBytes &file) {
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(file.data.get()),
                                               static_cast<qsizetype>(file.size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return nullptr;
    QImageReader::setAllocationLimit(ReaderLimitMegabytes);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isValid() && !sizeAllowed(declared.width(), declared.height()))
        return nullptr;
    QImage image;
    if (!reader.read(&image))
        return nullptr;
    Ref<Picture> picture = PictureAccess::uninitialised(image.width(), image.height());
    if (!picture)
        return nullptr;
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull())
        return nullptr;
    composeOverWhite(premultiplied, *picture);
    return picture;
}

// An x86-64 transparent huge page. A fresh picture faults its memory in at first touch, and at
// 4 KiB a fault that costs about 0.5 ms a MiB on the machines measured: more than decoding or
// drawing the pixels. Faulted 2 MiB at a time, the three new pictures of the photoscope print
// (127 MiB) took 18 to 25 ms instead of 38 to 43 ms.
constexpr size_t HugePage = size_t{2} << 20;

// Memory of its own for a large picture's bytes, starting on a huge page boundary and marked for
// huge pages, the partial huge page at its end excepted, which would only hold memory that the
// picture does not use; nullptr when there is no memory. ReleasePixels unmaps it.
void *mapInHugePages(size_t bytes) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || HugePage % static_cast<size_t>(pageSize) != 0)
        return nullptr;
    const size_t page = static_cast<size_t>(pageSize);
    const size_t length = (bytes + page - 1) / page * page;
    const size_t reserved = length + HugePage;
    void *mapping = mmap(nullptr, reserved, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    auto *start = static_cast<unsigned char *>(mapping);
    auto *aligned = reinterpret_cast<unsigned char *>(
        (reinterpret_cast<uintptr_t>(start) + HugePage - 1) & ~(HugePage - 1));
    const size_t head = static_cast<size_t>(aligned - start);
    // Giving back the unaligned ends splits the mapping, which only fails for want of memory.
    if ((head != 0 && munmap(start, head) != 0) ||
        munmap(aligned + length, reserved - head - length) != 0) {
        [[maybe_unused]] const int unmapped = munmap(start, reserved);
        return nullptr;
    }
    // Without huge pages (a kernel built without them, or switched off) the picture simply has
    // small ones, so a refusal changes nothing else.
    [[maybe_unused]] const int advised =
        madvise(aligned, length / HugePage * HugePage, MADV_HUGEPAGE);
    return aligned;
}

}  // namespace

Picture::Picture(int32_t width, int32_t height, Pixels pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

void ReleasePixels::operator()(uint32_t *pixels) const {
    if (mappedBytes == 0) {
        delete[] pixels;
        return;
    }
    // Unmapping the whole of a mapping made here cannot fail; were it to, the pages would only
    // stay with the process.
    [[maybe_unused]] const int unmapped = munmap(pixels, mappedBytes);
}

Ref<Picture> PictureAccess::uninitialised(int32_t width, int32_t height) {
    if (!sizeAllowed(width, height))
        return nullptr;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    Picture::Pixels pixels;
    if (bytes >= HugePage && !getenv("NOTHP"))
        pixels = Picture::Pixels(static_cast<uint32_t *>(mapInHugePages(bytes)),
                                 ReleasePixels{bytes});
    else
        pixels.reset(new (std::nothrow) uint32_t[bytes / 4]);
    if (!pixels)
        return nullptr;
    return Ref<Picture>::adopt(new (std::nothrow) Picture(width, height, std::move(pixels)));
}

Ref<Picture> Picture::New(int32_t width, int32_t height, int32_t depth) { TempTimer tt_("New"); 
    if (depth != 32)
        return nullptr;
    Ref<Picture> picture = PictureAccess::uninitialised(width, height);
    if (picture)
        std::memset(picture->pixels(), 0xFF, static_cast<size_t>(height) * picture->bytesPerRow());
    return picture;
}

Ref<Picture> Picture::Open(const Ref<FolderItem> &file) { TempTimer tt_("Open"); 
    const std::optional<FileBytes> bytes = readWholeFile(file->NativePath());
    if (!bytes || bytes->size == 0)
        return nullptr;
    if (jpeg::hasSignature(bytes->data.get(), bytes->size))
        return jpeg::decode(bytes->data.get(), bytes->size);
    return decodeWithToolkit(*bytes);
}

Ref<framework::Graphics> Picture::Graphics() {
    return make<framework::Graphics>(Ref<Picture>(this));
}

void Picture::makeSurface() { surface_ = make<framework::RGBSurface>(this); }

Picture::~Picture() {
    if (surface_)
        surface_->picture_ = nullptr;
}

void RGBSurface::throwOutOfBounds(int32_t x, int32_t y) const {
    throw OutOfBoundsException("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                               ") is outside the " + std::to_string(picture_->Width()) + " x " +
                               std::to_string(picture_->Height()) + " picture");
}

}  // namespace framework
