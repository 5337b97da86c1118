// Pictures: construction, and reading files (JPEG through libjpeg-turbo, other formats through
// Qt's readers) with the reason when there is no picture. Invariant: every picture made here is
// opaque.
#include "framework/picture.h"

#include "fileio.h"
#include "framework/folderitem.h"
#include "framework/graphics.h"
#include "jpegcodec.h"
#include "parallel.h"
#include "pictureaccess.h"
#include "picturelock.h"
#include "pixelbuffer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace framework {

namespace {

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

PictureRead failure(PictureProblem::Reason reason, int systemError = 0) {
    return {nullptr, {reason, systemError}};
}

PictureRead decodeWithToolkit(const FileBytes &file) {
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(file.data.get()),
                                               static_cast<qsizetype>(file.size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return failure(PictureProblem::NotAPicture);
    // Set once, before any reader of any thread needs it: the limit is the toolkit's global.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(ReaderLimitMegabytes);
        return true;
    }();
    (void)limited;
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isValid() && !PictureAccess::sizeAllowed(declared.width(), declared.height()))
        return failure(PictureProblem::TooLarge);
    QImage image;
    if (!reader.read(&image))
        return failure(PictureProblem::NotAPicture);
    if (!PictureAccess::sizeAllowed(image.width(), image.height()))
        return failure(PictureProblem::TooLarge);
    Ref<Picture> picture = PictureAccess::uninitialised(image.width(), image.height());
    if (!picture)
        return failure(PictureProblem::NotEnoughMemory);
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull())
        return failure(PictureProblem::NotEnoughMemory);
    composeOverWhite(premultiplied, *picture);
    return {picture, {}};
}

// A large new picture's cost is mostly the first touch of its fresh memory, page by page, which
// helper threads share: the photoscope print's 87 MB took 32 to 45 ms on one thread, 7 to 9 ms
// on eight. (Transparent huge pages were tried instead: faster in a tight loop, but on a virtual
// machine that hands freed memory back to its host, a fresh print took up to 200 ms.)
constexpr size_t PaintPart = size_t{2} << 20;

void paintWhite(Picture &picture, Meanwhile meanwhile) {
    auto *bytes = reinterpret_cast<unsigned char *>(picture.pixels());
    const size_t size = static_cast<size_t>(picture.Height()) * picture.bytesPerRow();
    parallel::forEachPart((size + PaintPart - 1) / PaintPart, [&](size_t part) {
        const size_t first = part * PaintPart;
        std::memset(bytes + first, 0xFF, std::min(PaintPart, size - first));
    }, meanwhile);
}

// Why the file at a path could not be read into memory.
PictureRead unreadFile(const FileError &error) {
    switch (error.code) {
    case ENOENT:
    case ENOTDIR:
        return failure(PictureProblem::Missing);
    case EISDIR:
    case EINVAL:  // not a regular file
    case ENXIO:   // a socket
        return failure(PictureProblem::NotAFile);
    case ENOMEM:
        return failure(PictureProblem::NotEnoughMemory);
    default:
        return failure(PictureProblem::CannotOpen, error.code);
    }
}

// The file's picture, or why there is none: JPEG through libjpeg-turbo, at the smallest
// scale that covers fitWidth x fitHeight, anything else through the toolkit at full size.
// Safe on any thread.
PictureRead openPath(const std::string &path, int32_t fitWidth, int32_t fitHeight) {
    FileResult<FileBytes> bytes = readWholeFile(path);
    if (!bytes)
        return unreadFile(bytes.error());
    if (bytes->size == 0)
        return failure(PictureProblem::Empty);
    const unsigned char *data = bytes->data.get();
    if (!jpeg::hasSignature(data, bytes->size))
        return decodeWithToolkit(*bytes);
    return jpeg::decode(data, bytes->size, fitWidth, fitHeight);
}

std::vector<Ref<Picture>> picturesOf(std::vector<PictureRead> reads) {
    std::vector<Ref<Picture>> pictures;
    pictures.reserve(reads.size());
    for (PictureRead &read : reads)
        pictures.push_back(std::move(read.picture));
    return pictures;
}

}  // namespace

Picture::Picture(int32_t width, int32_t height, PixelBuffer pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

bool PictureAccess::sizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width * height <= Picture::MaxPixels;
}

Ref<Picture> PictureAccess::uninitialised(int32_t width, int32_t height) {
    if (!sizeAllowed(width, height))
        return nullptr;
    PixelBuffer pixels = allocatePixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!pixels)
        return nullptr;
    return Ref<Picture>::adopt(new (std::nothrow) Picture(width, height, std::move(pixels)));
}

Ref<Picture> Picture::New(int32_t width, int32_t height, int32_t depth, Meanwhile meanwhile) {
    if (depth != 32)
        return nullptr;
    Ref<Picture> picture = PictureAccess::uninitialised(width, height);
    if (picture)
        paintWhite(*picture, meanwhile);
    return picture;
}

PictureRead Picture::Read(const Ref<FolderItem> &file, int32_t fitWidth, int32_t fitHeight) {
    return openPath(file->NativePath(), fitWidth, fitHeight);
}

std::vector<PictureRead> Picture::Read(const std::vector<Ref<FolderItem>> &files,
                                       int32_t fitWidth, int32_t fitHeight, Meanwhile meanwhile) {
    std::vector<std::string> paths;
    for (const Ref<FolderItem> &file : files)
        paths.push_back(file->NativePath());
    std::vector<PictureRead> reads(paths.size());
    // Each part makes its own picture and nothing else counts references to it until every part
    // has ended.
    parallel::forEachPart(paths.size(), [&](size_t i) {
        try {
            reads[i] = openPath(paths[i], fitWidth, fitHeight);
        } catch (const std::bad_alloc &) {
            reads[i] = failure(PictureProblem::NotEnoughMemory);
        } catch (...) {
            reads[i] = failure(PictureProblem::Damaged);
        }
    }, meanwhile);
    return reads;
}

Ref<Picture> Picture::Open(const Ref<FolderItem> &file) { return Read(file).picture; }

Ref<Picture> Picture::Open(const Ref<FolderItem> &file, int32_t fitWidth, int32_t fitHeight) {
    return Read(file, fitWidth, fitHeight).picture;
}

std::vector<Ref<Picture>> Picture::Open(const std::vector<Ref<FolderItem>> &files,
                                        Meanwhile meanwhile) {
    return Open(files, FullSize, FullSize, meanwhile);
}

std::vector<Ref<Picture>> Picture::Open(const std::vector<Ref<FolderItem>> &files,
                                        int32_t fitWidth, int32_t fitHeight, Meanwhile meanwhile) {
    return picturesOf(Read(files, fitWidth, fitHeight, meanwhile));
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
