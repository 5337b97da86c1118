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

// What keeps the extraction of these MPO files (shell paths) from starting, as what the user is
// told; empty when it may start. Looked at just before the commands start, since a file may have
// changed since it was chosen: a source that is no longer a plain file (a pipe would hold exiftool
// until its time-out), a "%" in a name (exiftool takes it after -o for a format code and would
// write elsewhere), and a right or left picture's name taken by anything but a plain file (the
// commands would follow a link and write into its target, or make the file it leads to).
std::string extractionProblem(const std::vector<std::string> &shellPaths);

}  // namespace kelvaro
