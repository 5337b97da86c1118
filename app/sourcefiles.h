// The files of one source: the base name from which the pictures of an MPO file are named
// (base + "R.jpg", base + "L.jpg", base + "E.jpg", base + "D.jpg", all beside the MPO file), and
// reading and naming files given by their shell paths.
#pragma once

#include "framework/meanwhile.h"
#include "framework/picture.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The path without its final ".mpo" extension, in any case (".mpo", ".MPO", ".Mpo"); a path
// without that extension is its own base. Only the end counts: a folder named x.mpo.d stays.
std::string baseName(std::string_view path);

// Whether the photoscope layout's two sources are chosen; if not, says which is missing
// ("please select mpo 1", then "please select mpo 2").
bool bothSourcesChosen(const std::string &path1, const std::string &path2);
// Whether the loreo layout's one source is chosen; if not, says "please select mpo".
bool sourceChosen(const std::string &path1);

// What tells a file's state: the same file, unchanged, has the same stamp. A missing file's
// stamp is empty.
struct FileStamp {
    uint64_t device = 0, inode = 0;
    int64_t size = -1, modified = 0, changed = 0;
    bool operator==(const FileStamp &) const = default;
};
FileStamp fileStamp(const std::string &shellPath);

// The picture in the file of that shell path, or nil when it cannot be read or the text names no
// file (an unterminated quote, a relative path).
framework::Ref<framework::Picture> openPicture(const std::string &shellPath);
// The same, decoded no larger than needed to show it at fitWidth x fitHeight (Picture::Open).
framework::Ref<framework::Picture> openPicture(const std::string &shellPath, int32_t fitWidth,
                                               int32_t fitHeight);
// The pictures of these files, read side by side while the calling thread does with events what
// meanwhile says; nil where a file cannot be read. With a size to fit, decoded no larger than
// needed to show them at that size.
std::vector<framework::Ref<framework::Picture>> openPictures(
    const std::vector<std::string> &shellPaths, framework::Meanwhile meanwhile);
std::vector<framework::Ref<framework::Picture>> openPictures(
    const std::vector<std::string> &shellPaths, int32_t fitWidth, int32_t fitHeight,
    framework::Meanwhile meanwhile);
// Whether each file holds a whole, undamaged picture. A file read by openPictures and unchanged
// since is not read again; the others are read side by side as openPictures reads them to fit
// fitWidth x fitHeight: at any scale the decoder reads all of their data.
std::vector<bool> readablePictures(const std::vector<std::string> &shellPaths, int32_t fitWidth,
                                   int32_t fitHeight, framework::Meanwhile meanwhile);
// The file of that shell path as the user knows it, for messages.
std::string displayName(const std::string &shellPath);

// Why the picture in the file of that shell path cannot be read, as the words that follow the
// file's name in a message ("does not exist", "is damaged or cut short"); empty when it can.
std::string whyUnreadable(const std::string &shellPath);
// Whether the file of that shell path was last changed before the file of mpoShellPath: such a
// right or left picture cannot have been extracted from the MPO file as it is now. False when
// either is missing.
bool olderThanItsSource(const std::string &shellPath, const std::string &mpoShellPath);

// One picture that a print needs: the picture as read (nil when it could not be), its file, and
// the MPO file it was extracted from.
struct PrintSource {
    const framework::Ref<framework::Picture> &picture;
    std::string shellPath;
    std::string mpoShellPath;
};
// Why no print can be made from these pictures, as a message naming the files; empty when every
// picture was read and none is older than its MPO file.
std::string printSourcesProblem(const std::vector<PrintSource> &sources);

}  // namespace kelvaro
