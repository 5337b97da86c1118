// The extraction's command lines and the names it cannot take.
#include "extraction.h"

#include "sourcefiles.h"

namespace kelvaro {

std::string rightImageCommand(const std::string &shellPath) {
    return "exiftool -trailer:all= " + shellPath + " -o " + baseName(shellPath) + "R.jpg";
}

std::string leftImageCommand(const std::string &shellPath) {
    return "exiftool  " + shellPath + "  -mpimage2 -b > " + baseName(shellPath) + "L.jpg";
}

std::string percentNamesProblem(const std::vector<std::string> &shellPaths) {
    std::string names;
    for (const std::string &path : shellPaths)
        if (path.find('%') != std::string::npos)
            names += '\n' + displayName(path);
    if (names.empty())
        return "";
    return "exiftool cannot write the pictures beside a file whose name holds %. "
           "Please rename it and try again:" + names;
}

}  // namespace kelvaro
