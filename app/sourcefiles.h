// The files of one source: the base name from which the pictures of an MPO file are named
// (base + "R.jpg", base + "L.jpg", base + "E.jpg", base + "D.jpg", all beside the MPO file), and
// reading and naming files given by their shell paths.
#pragma once

#include "framework/picture.h"

#include <string>
#include <string_view>

namespace kelvaro {

// The path without its final ".mpo" extension, in any case (".mpo", ".MPO", ".Mpo"); a path
// without that extension is its own base. Only the end counts: a folder named x.mpo.d stays.
std::string baseName(std::string_view path);

// The picture in the file of that shell path, or nil when it cannot be read.
framework::Ref<framework::Picture> openPicture(const std::string &shellPath);
// The file of that shell path as the user knows it, for messages.
std::string displayName(const std::string &shellPath);

}  // namespace kelvaro
