// The extraction's command lines and the names it cannot take.
#include "extraction.h"

#include "listitems.h"
#include "sourcefiles.h"

#include "framework/folderitem.h"

#include <sys/stat.h>

namespace kelvaro {

// For "/p/a.mpo" this reads exiftool -trailer:all= /p/a.mpo -o /p/aR.jpg: a copy of the source
// with all its trailer deleted, written to a new file.
std::string rightImageCommand(const std::string &shellPath) {
    return "exiftool -trailer:all= " + shellPath + " -o " + baseName(shellPath) + "R.jpg";
}

// Here exiftool prints the second MP image as binary to standard output and the shell's > puts it
// in the L file; for "/p/a.mpo" that is /p/aL.jpg.
std::string leftImageCommand(const std::string &shellPath) {
    return "exiftool  " + shellPath + "  -mpimage2 -b > " + baseName(shellPath) + "L.jpg";
}

namespace {

// One line per source that sourceRefusal rejects, with its reason.
std::string unusableSourcesProblem(const std::vector<std::string> &shellPaths) {
    std::string lines;
    for (const std::string &path : shellPaths)
        if (const std::optional<std::string> why = sourceRefusal(path))
            lines += "\n" + displayName(path) + ": " + *why;
    if (lines.empty())
        return "";
    return "These files cannot be extracted:" + lines;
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

// Something that stands at the name and is not a plain file; a link is one, wherever it leads.
bool takenByOtherThanAPlainFile(const std::string &shellPath) {
    // An unresolvable path, or a failed lstat as when nothing is there, counts as free.
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    struct stat st;
    return file && lstat(file->NativePath().c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Each source's right (0) and left (1) picture names are looked at.
std::string notPlainPicturesProblem(const std::vector<std::string> &shellPaths) {
    std::string names;
    for (const std::string &path : shellPaths)
        for (const size_t position : {0, 1})
            if (const std::string picture = pictureShellPath(path, position);
                takenByOtherThanAPlainFile(picture))
                names += "\n" + displayName(picture);
    if (names.empty())
        return "";
    return "exiftool writes the pictures only as plain files, and these names are taken by links "
           "or other things that are not; please move them away and try again:" + names;
}

}  // namespace

std::string extractionProblem(const std::vector<std::string> &shellPaths) {
    // The checks run in this order and only the first that finds something is told, so a refused
    // source hides any % or link problem in the same batch.
    for (const auto problem : {unusableSourcesProblem, percentNamesProblem, notPlainPicturesProblem})
        if (std::string message = problem(shellPaths); !message.empty())
            return message;
    return "";
}

}  // namespace kelvaro
