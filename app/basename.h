// The base name from which the pictures of an MPO file are named: base + "R.jpg", base + "L.jpg",
// base + "E.jpg", base + "D.jpg", all beside the MPO file.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro {

// The path without its final ".mpo" extension, in any case (".mpo", ".MPO", ".Mpo"); a path
// without that extension is its own base. Only the end counts: a folder named x.mpo.d stays.
std::string baseName(std::string_view path);

}  // namespace kelvaro
