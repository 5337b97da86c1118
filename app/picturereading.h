// Reading the pictures of files given by their shell paths, side by side, and what a file holds,
// by its content.
#pragma once

#include "shownpictures.h"

#include "framework/filecontent.h"
#include "framework/meanwhile.h"
#include "framework/picture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro {

// What the file of that shell path holds now, as a digest; nullopt when it cannot be read. A file
// is known by its content: its dates say nothing of it (touch, cp, rsync and cameras set them).
std::optional<framework::ContentDigest> fileContent(const std::string &shellPath);

// What reading these files gave, side by side while the calling thread does with events what
// meanwhile says: each picture, or why there is none. A path that names no file is not read and
// gives NotAFile. With a size to fit, decoded no larger than needed to show them at that size.
std::vector<framework::PictureRead> openPictures(const std::vector<std::string> &shellPaths,
                                                 framework::Meanwhile meanwhile);
std::vector<framework::PictureRead> openPictures(const std::vector<std::string> &shellPaths,
                                                 int32_t fitWidth, int32_t fitHeight,
                                                 framework::Meanwhile meanwhile);
// Why each file holds no whole, undamaged picture; None where it does. A file that a thumbnail
// shows and that holds the same content since it was read is not read again: what that reading
// answered stands. The others are read side by side as openPictures reads them to fit fitWidth x
// fitHeight.
std::vector<framework::PictureProblem> pictureProblems(const std::vector<std::string> &shellPaths,
                                                       int32_t fitWidth, int32_t fitHeight,
                                                       const ShownPictures &shown,
                                                       framework::Meanwhile meanwhile);

}  // namespace kelvaro
