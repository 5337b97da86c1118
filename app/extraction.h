// Splitting MPO files into their right and left pictures with exiftool: the command lines, and
// the names exiftool cannot take.
#pragma once

#include <string>
#include <vector>

namespace kelvaro {

// The two command lines for one MPO file: the first image as base + "R.jpg", the second as
// base + "L.jpg". The file's shell path goes in as it is.
std::string rightImageCommand(const std::string &shellPath);
std::string leftImageCommand(const std::string &shellPath);

// exiftool takes a "%" in the name after -o for a format code and would write elsewhere: what the
// user is told when any of these shell paths holds one, else nothing.
std::string percentNamesProblem(const std::vector<std::string> &shellPaths);

}  // namespace kelvaro
