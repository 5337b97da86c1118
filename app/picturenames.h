// The names of the files beside an MPO file, all made from its base name: the pictures exiftool
// extracts (base + "R.jpg", base + "L.jpg") and the prints (base + "E.jpg", base + "D.jpg").
#pragma once

#include <string>
#include <string_view>

namespace kelvaro {

// The path without its final ".mpo" extension, in any case (".mpo", ".MPO", ".Mpo"); a path
// without that extension is its own base. Only the end counts: a folder named x.mpo.d stays.
std::string baseName(std::string_view path);
// The picture exiftool writes for the MPO file at that shell path: position 0, its first picture,
// as base + "R.jpg"; position 1, its second, as base + "L.jpg".
std::string pictureShellPath(const std::string &mpoShellPath, size_t position);

// Where each print of the MPO file at shellPath is saved.
std::string photoscopePrintPath(const std::string &shellPath);
std::string loreoPrintPath(const std::string &shellPath);

}  // namespace kelvaro
