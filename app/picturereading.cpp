// Reading pictures side by side, and what files hold.
#include "picturereading.h"

#include "framework/folderitem.h"

namespace kelvaro {

std::optional<framework::ContentDigest> fileContent(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? framework::contentDigest(*file) : std::nullopt;
}

std::vector<framework::PictureRead> openPictures(const std::vector<std::string> &shellPaths,
                                                 framework::Meanwhile meanwhile) {
    return openPictures(shellPaths, framework::Picture::FullSize, framework::Picture::FullSize,
                        meanwhile);
}

namespace {

// The files that these shell paths name, and the index of each one's path; a path that names no
// file is left out.
struct NamedFiles {
    std::vector<framework::Ref<framework::FolderItem>> files;
    std::vector<size_t> at;
};

NamedFiles namedFiles(const std::vector<std::string> &shellPaths) {
    NamedFiles named;
    for (size_t i = 0; i < shellPaths.size(); ++i) {
        if (auto file = framework::GetFolderItem(shellPaths[i], framework::PathModeShell)) {
            named.files.push_back(std::move(file));
            named.at.push_back(i);
        }
    }
    return named;
}

// What each file holds, read side by side; nullopt for a path that names no file.
std::vector<std::optional<framework::ContentDigest>> fileContents(
    const std::vector<std::string> &shellPaths, framework::Meanwhile meanwhile) {
    const NamedFiles named = namedFiles(shellPaths);
    const std::vector<std::optional<framework::ContentDigest>> digests =
        framework::contentDigests(named.files, meanwhile);
    std::vector<std::optional<framework::ContentDigest>> contents(shellPaths.size());
    for (size_t k = 0; k < named.at.size(); ++k)
        contents[named.at[k]] = digests[k];
    return contents;
}

}  // namespace

std::vector<framework::PictureRead> openPictures(const std::vector<std::string> &shellPaths,
                                                 int32_t fitWidth, int32_t fitHeight,
                                                 framework::Meanwhile meanwhile) {
    // A path that names no file gives no picture and is not read.
    const NamedFiles named = namedFiles(shellPaths);
    const std::vector<framework::PictureRead> read =
        framework::Picture::Read(named.files, fitWidth, fitHeight, meanwhile);
    std::vector<framework::PictureRead> pictures(
        shellPaths.size(), {nullptr, {framework::PictureProblem::NotAFile}});
    for (size_t k = 0; k < named.at.size(); ++k)
        pictures[named.at[k]] = read[k];
    return pictures;
}

std::vector<framework::PictureProblem> pictureProblems(const std::vector<std::string> &shellPaths,
                                                       int32_t fitWidth, int32_t fitHeight,
                                                       const ShownPictures &shown,
                                                       framework::Meanwhile meanwhile) {
    std::vector<framework::PictureProblem> problems(shellPaths.size());
    std::vector<std::string> unknown;
    std::vector<size_t> where;
    // The files are digested side by side: at a camera's size each takes a while.
    const std::vector<std::optional<framework::ContentDigest>> contents =
        fileContents(shellPaths, meanwhile);
    for (size_t i = 0; i < shellPaths.size(); ++i) {
        const std::optional<framework::ContentDigest> &content = contents[i];
        if (const auto known = content ? shown.problemOf(shellPaths[i], *content) : std::nullopt) {
            problems[i] = *known;
        } else {
            unknown.push_back(shellPaths[i]);
            where.push_back(i);
        }
    }
    const std::vector<framework::PictureRead> read =
        openPictures(unknown, fitWidth, fitHeight, meanwhile);
    for (size_t k = 0; k < read.size(); ++k)
        problems[where[k]] = read[k].problem;
    return problems;
}

}  // namespace kelvaro
