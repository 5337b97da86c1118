// The files of one source: the base name from which the pictures of an MPO file are named
// (base + "R.jpg", base + "L.jpg", base + "E.jpg", base + "D.jpg", all beside the MPO file), and
// reading and naming files given by their shell paths.
#pragma once

#include "framework/filecontent.h"
#include "framework/meanwhile.h"
#include "framework/picture.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The path without its final ".mpo" extension, in any case (".mpo", ".MPO", ".Mpo"); a path
// without that extension is its own base. Only the end counts: a folder named x.mpo.d stays.
std::string baseName(std::string_view path);
// The picture exiftool writes for the MPO file at that shell path: position 0, its first picture,
// as base + "R.jpg"; position 1, its second, as base + "L.jpg".
std::string pictureShellPath(const std::string &mpoShellPath, size_t position);

// What the user is told when the photoscope layout's two sources are not both chosen ("please
// select mpo 1", then "please select mpo 2"); empty when they are.
std::string unchosenSourcesMessage(const std::string &path1, const std::string &path2);
// The same for the loreo layout's one source: "please select mpo", or empty.
std::string unchosenSourceMessage(const std::string &path1);

// What the file of that shell path holds now, as a digest; nullopt when it cannot be read. A file
// is known by its content: its dates say nothing of it (touch, cp, rsync and cameras set them).
std::optional<framework::ContentDigest> fileContent(const std::string &shellPath);

// The picture in the file of that shell path, or nil when it cannot be read or the text names no
// file (an unterminated quote, a relative path).
framework::Ref<framework::Picture> openPicture(const std::string &shellPath);
// The same, decoded no larger than needed to show it at fitWidth x fitHeight (Picture::Open).
framework::Ref<framework::Picture> openPicture(const std::string &shellPath, int32_t fitWidth,
                                               int32_t fitHeight);
// What reading these files gave, side by side while the calling thread does with events what
// meanwhile says: each picture, or why there is none. A path that names no file is not read and
// gives NotAFile. With a size to fit, decoded no larger than needed to show them at that size.
std::vector<framework::PictureRead> openPictures(const std::vector<std::string> &shellPaths,
                                                 framework::Meanwhile meanwhile);
std::vector<framework::PictureRead> openPictures(const std::vector<std::string> &shellPaths,
                                                 int32_t fitWidth, int32_t fitHeight,
                                                 framework::Meanwhile meanwhile);
// Why each file holds no whole, undamaged picture; None where it does. A file read by
// openPictures that holds the same content since is not read again: what that reading answered
// stands. The others are read side by side as openPictures reads them to fit fitWidth x
// fitHeight.
std::vector<framework::PictureProblem> pictureProblems(const std::vector<std::string> &shellPaths,
                                                       int32_t fitWidth, int32_t fitHeight,
                                                       framework::Meanwhile meanwhile);
// The file of that shell path as the user knows it, for messages.
std::string displayName(const std::string &shellPath);

// Why reading the file of that shell path gave no picture, as the words that follow the file's
// name in a message ("does not exist", "is damaged or cut short"): the reading's own answer, or
// "is not a file name" for a text that names no file.
std::string unreadableReason(const std::string &shellPath,
                             const framework::PictureProblem &problem);
// Whether the picture in the file of that shell path is the one stored at position (0: the
// right, first picture; 1: the left) in the MPO file of mpoShellPath.
framework::StoredPicture storedIn(const std::string &shellPath, const std::string &mpoShellPath,
                                  size_t position);

// Why exiftool could not write the picture of that shell path, the one stored at position in the
// MPO file of mpoShellPath, as words that follow the picture's name in a message ("does not
// exist: ..."); empty when nothing explains it, and the user should run exiftool first.
std::string whyNotExtracted(const std::string &shellPath, const std::string &mpoShellPath,
                            size_t position);

// One picture that a print needs: what reading it gave, its file, the MPO file it was extracted
// from and its position there (0: right, 1: left).
struct PrintSource {
    const framework::PictureRead &read;
    std::string shellPath;
    std::string mpoShellPath;
    size_t position;
};
// Why no print can be made from these pictures, as a message naming the files; empty when every
// picture was read and no pair mixes a picture of its MPO file with one that is not (which would
// pair two photos, as when exiftool kept a right picture of an earlier file of that name).
// Pictures changed on purpose after the extraction, both of a pair, are not the MPO file's and
// still print. While moreToBeExtracted, missing pictures are not yet extracted rather than
// waiting for the user to run exiftool. The files are compared while the calling thread does with
// events what meanwhile says.
std::string printSourcesProblem(const std::vector<PrintSource> &sources, bool moreToBeExtracted,
                                framework::Meanwhile meanwhile);

}  // namespace kelvaro
