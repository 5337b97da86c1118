// Drops: local files by URL (kept as the system's path bytes), image data and plain text.
#include "drops.h"

#include "framework/filetype.h"
#include "qtbridge.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <cstring>

#include <sys/stat.h>

namespace framework {

namespace {

bool isRegularFile(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool acceptedFile(const RectControl &control, const std::string &path) {
    for (const std::string &type : control.acceptedFileTypes())
        if (fileTypeMatches(type, path))
            return isRegularFile(path);
    return false;
}

// The URL's path decoded to bytes: a file name that is not UTF-8 arrives percent-encoded, and
// a decoding to text would turn its bytes into U+FFFD and name another file.
std::string localPathBytes(const QUrl &url) {
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

Ref<Picture> pictureOf(const QImage &image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    Ref<Picture> picture = Picture::New(argb.width(), argb.height(), 32);
    if (!picture)
        return nullptr;
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(picture->row(y), argb.constScanLine(y), picture->bytesPerRow());
    return picture;
}

}  // namespace

Ref<DragItem> acceptedDragItem(const RectControl &control, const QMimeData &data) {
    std::vector<DragItem::Item> items;
    if (!control.acceptedFileTypes().empty())
        for (const QUrl &url : data.urls()) {
            if (!url.isLocalFile())
                continue;
            const std::string path = localPathBytes(url);
            if (acceptedFile(control, path))
                items.push_back({make<FolderItem>(path), nullptr, {}, false});
        }
    if (control.acceptsPictureDrops() && data.hasImage())
        if (Ref<Picture> picture = pictureOf(qvariant_cast<QImage>(data.imageData())))
            items.push_back({nullptr, picture, {}, false});
    if (control.acceptsTextDrops() && data.hasText() && !data.hasUrls())
        items.push_back({nullptr, nullptr, toStdString(data.text()), true});
    if (items.empty())
        return nullptr;
    return make<DragItem>(std::move(items));
}

}  // namespace framework
