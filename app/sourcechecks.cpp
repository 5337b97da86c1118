// Whose pictures these are, why exiftool wrote none, and whether a print can be made of them.
#include "sourcechecks.h"

#include "extractionrun.h"
#include "messages.h"

#include "framework/folderitem.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace kelvaro {

framework::StoredPicture storedIn(const std::string &shellPath, const std::string &mpoShellPath,
                                  size_t position) {
    auto picture = framework::GetFolderItem(shellPath, framework::PathModeShell);
    auto mpo = framework::GetFolderItem(mpoShellPath, framework::PathModeShell);
    if (!picture || !mpo)
        return framework::StoredPicture::Unknown;
    return framework::storedPicture(*picture, *mpo, position);
}

std::string whyNotExtracted(const std::string &shellPath, const std::string &mpoShellPath,
                            size_t position) {
    auto picture = framework::GetFolderItem(shellPath, framework::PathModeShell);
    if (!picture || picture->Exists())
        return "";
    // With the rights that the commands get: the effective ones.
    if (const auto folder = picture->Parent();
        folder && faccessat(AT_FDCWD, folder->NativePath().c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        const std::string reason = std::strerror(errno);
        return "does not exist: exiftool cannot write into " + folder->NativePath() + " (" +
               reason + ")";
    }
    auto mpo = framework::GetFolderItem(mpoShellPath, framework::PathModeShell);
    if (mpo && position == 1 && framework::storedPictureCount(*mpo, 2) == 1)
        return "does not exist: " + mpo->NativePath() + " holds one picture only, not a stereo pair";
    return "";
}

std::string stillExtractingMessage(const std::vector<std::string> &mpoShellPaths) {
    std::string names;
    for (const std::string &mpo : mpoShellPaths)
        if (ExtractionRun::extracting(mpo) && names.find("\n" + displayName(mpo)) == std::string::npos)
            names += "\n" + displayName(mpo);
    if (names.empty())
        return "";
    return "exiftool is still extracting the pictures of these files; please wait until it has "
           "finished, then try again:" + names;
}

namespace {

// Why the MPO file at that shell path gives no picture of its own, as unreadableReason says it;
// empty when it gives one. Read at the smallest scale, which still reads all of its coded data.
std::string mpoUnreadableReason(const std::string &mpoShellPath) {
    const auto file = framework::GetFolderItem(mpoShellPath, framework::PathModeShell);
    if (!file)
        return unreadableReason(mpoShellPath, {});  // which says that it names no file
    const framework::PictureRead read = framework::Picture::Read(file, 1, 1);
    return read.picture ? "" : unreadableReason(mpoShellPath, read.problem);
}

// The MPO files of missing pictures say more than "please run exiftool first" when they are
// themselves missing or unreadable, or when what they are or where they lie kept exiftool from
// writing; names of the others are gathered for that advice.
std::string unreadableSourcesMessage(const std::vector<PrintSource> &sources,
                                     bool moreToBeExtracted) {
    std::string missing, reasons, mpoReasons;
    std::map<std::string, std::string> mpoReasonOf;
    bool onlyMissing = true;
    for (const PrintSource &source : sources) {
        if (source.read.picture)
            continue;
        const std::string name = displayName(source.shellPath);
        const bool missingPicture =
            source.read.problem.reason == framework::PictureProblem::Missing;
        const std::string notExtracted =
            missingPicture ? whyNotExtracted(source.shellPath, source.mpoShellPath, source.position)
                           : "";
        reasons += "\n" + name + " " +
                   (notExtracted.empty() ? unreadableReason(source.shellPath, source.read.problem)
                                         : notExtracted);
        if (!missingPicture || !notExtracted.empty()) {
            onlyMissing = false;
            continue;
        }
        missing += "\n" + name;
        const auto [known, isNew] = mpoReasonOf.try_emplace(source.mpoShellPath);
        if (isNew)
            known->second = mpoUnreadableReason(source.mpoShellPath);
        if (const std::string &mpoWhy = known->second; !mpoWhy.empty()) {
            onlyMissing = false;
            const std::string line = '\n' + displayName(source.mpoShellPath) + " " + mpoWhy;
            if (mpoReasons.find(line) == std::string::npos)
                mpoReasons += line;
        }
    }
    if (reasons.empty())
        return "";
    if (onlyMissing && moreToBeExtracted)
        return "These pictures do not exist yet: \"exiftool list\" is still extracting the files "
               "of the list. Please wait until it has finished, then try again:" + missing;
    if (onlyMissing)
        return "These pictures could not be read; please run exiftool first:" + missing;
    return "These pictures could not be read:" + reasons + mpoReasons;
}

// The pictures that are not their MPO file's own while the other of their pair is.
std::string mixedPairsMessage(const std::vector<PrintSource> &sources) {
    using framework::StoredPicture;
    std::vector<StoredPicture> stored;
    for (const PrintSource &source : sources)
        stored.push_back(storedIn(source.shellPath, source.mpoShellPath, source.position));
    std::set<std::string> named;
    std::string names;
    for (size_t i = 0; i < sources.size(); ++i) {
        for (size_t j = 0; j < sources.size(); ++j) {
            const bool partners = sources[j].mpoShellPath == sources[i].mpoShellPath &&
                                  sources[j].position != sources[i].position;
            if (partners && stored[i] == StoredPicture::Different &&
                stored[j] == StoredPicture::Same && named.insert(sources[i].shellPath).second)
                names += "\n" + displayName(sources[i].shellPath);
        }
    }
    if (names.empty())
        return "";
    return "These pictures are not those of their MPO file, while the other picture of their pair "
           "is, so the print would pair two different photos; please move them away and run "
           "exiftool again:" + names;
}

}  // namespace

std::string printSourcesProblem(const std::vector<PrintSource> &sources, bool moreToBeExtracted) {
    if (std::string message = unreadableSourcesMessage(sources, moreToBeExtracted);
        !message.empty())
        return message;
    return mixedPairsMessage(sources);
}

}  // namespace kelvaro
