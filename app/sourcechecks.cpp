// Whose pictures these are, why exiftool wrote none, and whether a print can be made of them.
#include "sourcechecks.h"

#include "extractionrun.h"

#include "framework/folderitem.h"

#include <algorithm>
#include <cerrno>
#include <optional>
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

NotExtracted whyNotExtracted(const std::string &shellPath, const std::string &mpoShellPath,
                             size_t position) {
    auto picture = framework::GetFolderItem(shellPath, framework::PathModeShell);
    if (!picture || picture->Exists())
        return {};
    // With the rights that the commands get: the effective ones.
    if (const auto folder = picture->Parent()) {
        const std::string place = folder->NativePath();
        if (faccessat(AT_FDCWD, place.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return {NotExtracted::FolderNotWritable, place, errno};
    }
    auto mpo = framework::GetFolderItem(mpoShellPath, framework::PathModeShell);
    if (mpo && position == 1 && framework::storedPictureCount(*mpo, 2) == 1)
        return {NotExtracted::OnePictureOnly, mpo->NativePath()};
    return {};
}

PrintSourcesProblem extractionUnderWay(const std::vector<std::string> &mpoShellPaths) {
    PrintSourcesProblem underWay;
    for (const std::string &mpo : mpoShellPaths)
        if (ExtractionRun::extracting(mpo) &&
            std::ranges::find(underWay.files, mpo) == underWay.files.end())
            underWay.files.push_back(mpo);
    if (!underWay.files.empty())
        underWay.cause = PrintSourcesProblem::StillExtracting;
    return underWay;
}

namespace {

// Whether the MPO file at that shell path gives a picture of its own, and why not. Read at the
// smallest scale, which still reads all of its coded data.
std::optional<UnreadableFile> unreadableMpo(const std::string &mpoShellPath) {
    const auto file = framework::GetFolderItem(mpoShellPath, framework::PathModeShell);
    if (!file)
        return UnreadableFile{mpoShellPath, {}, {}};  // a text that names no file
    const framework::PictureRead read = framework::Picture::Read(file, 1, 1);
    if (read.picture)
        return std::nullopt;
    return UnreadableFile{mpoShellPath, read.problem, {}};
}

// The MPO files of missing pictures say more than "please run exiftool first" when they are
// themselves missing or unreadable, or when what they are or where they lie kept exiftool from
// writing; the names of the others are gathered for that advice.
PrintSourcesProblem unreadableSources(const std::vector<PrintSource> &sources,
                                      bool moreToBeExtracted) {
    PrintSourcesProblem problem;
    std::vector<std::string> missing;
    std::set<std::string> mposRead;
    bool onlyMissing = true;
    for (const PrintSource &source : sources) {
        if (source.read.picture)
            continue;
        const bool missingPicture =
            source.read.problem.reason == framework::PictureProblem::Missing;
        const NotExtracted notExtracted =
            missingPicture ? whyNotExtracted(source.shellPath, source.mpoShellPath, source.position)
                           : NotExtracted{};
        problem.pictures.push_back({source.shellPath, source.read.problem, notExtracted});
        if (!missingPicture || notExtracted.cause != NotExtracted::Unexplained) {
            onlyMissing = false;
            continue;
        }
        missing.push_back(source.shellPath);
        if (!mposRead.insert(source.mpoShellPath).second)
            continue;
        if (std::optional<UnreadableFile> mpo = unreadableMpo(source.mpoShellPath)) {
            onlyMissing = false;
            problem.mpoFiles.push_back(std::move(*mpo));
        }
    }
    if (problem.pictures.empty())
        return {};
    if (onlyMissing) {
        PrintSourcesProblem notExtracted;
        notExtracted.cause =
            moreToBeExtracted ? PrintSourcesProblem::NotYetExtracted : PrintSourcesProblem::Missing;
        notExtracted.files = std::move(missing);
        return notExtracted;
    }
    problem.cause = PrintSourcesProblem::Unreadable;
    return problem;
}

// The pictures that are not their MPO file's own while the other of their pair is.
PrintSourcesProblem mixedPairs(const std::vector<PrintSource> &sources,
                               framework::Meanwhile meanwhile) {
    using framework::StoredPicture;
    std::vector<framework::StoredPictureQuery> queries;
    for (const PrintSource &source : sources)
        queries.push_back({framework::GetFolderItem(source.shellPath, framework::PathModeShell),
                           framework::GetFolderItem(source.mpoShellPath, framework::PathModeShell),
                           source.position});
    const std::vector<StoredPicture> stored = framework::storedPictures(queries, meanwhile);
    PrintSourcesProblem mixed;
    for (size_t i = 0; i < sources.size(); ++i) {
        for (size_t j = 0; j < sources.size(); ++j) {
            const bool partners = sources[j].mpoShellPath == sources[i].mpoShellPath &&
                                  sources[j].position != sources[i].position;
            if (partners && stored[i] == StoredPicture::Different &&
                stored[j] == StoredPicture::Same &&
                std::ranges::find(mixed.files, sources[i].shellPath) == mixed.files.end())
                mixed.files.push_back(sources[i].shellPath);
        }
    }
    if (!mixed.files.empty())
        mixed.cause = PrintSourcesProblem::MixedPairs;
    return mixed;
}

}  // namespace

PrintSourcesProblem printSourcesProblem(const std::vector<PrintSource> &sources,
                                        bool moreToBeExtracted, framework::Meanwhile meanwhile) {
    if (PrintSourcesProblem unreadable = unreadableSources(sources, moreToBeExtracted);
        unreadable.cause != PrintSourcesProblem::None)
        return unreadable;
    return mixedPairs(sources, meanwhile);
}

}  // namespace kelvaro
