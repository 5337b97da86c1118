// Conversions between the framework's values and the toolkit's, shared by the framework's sources.
#pragma once

#include "framework/picture.h"
#include "framework/properties.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <string>
#include <string_view>

namespace framework {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString &text) { return text.toUtf8().toStdString(); }

inline QColor toQColor(Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Text whose lines are separated by Chr(13) (or Chr(10), or both) as the toolkit's "\n" lines.
QString linesToQString(std::string_view text);
// The toolkit's "\n" lines as text with Chr(13) between lines.
std::string linesFromQString(const QString &text);

// A QImage over the picture's own pixels: drawing into it draws into the picture.
inline QImage imageOf(Picture &picture) {
    return QImage(reinterpret_cast<uchar *>(picture.pixels()), picture.Width(), picture.Height(),
                  static_cast<qsizetype>(picture.bytesPerRow()), QImage::Format_ARGB32);
}

}  // namespace framework
