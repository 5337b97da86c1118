// Reading pictures side by side, and what the files read held.
#include "picturereading.h"

#include "framework/folderitem.h"

#include <map>

namespace kelvaro {

std::optional<framework::ContentDigest> fileContent(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? framework::contentDigest(*file) : std::nullopt;
}

namespace {

// What the last reading of each file found, and the content the file held before it was read.
struct KnownFile {
    framework::ContentDigest content;
    framework::PictureProblem problem;
};

std::map<std::string, KnownFile> &knownFiles() {
    static std::map<std::string, KnownFile> files;
    return files;
}

void remember(const std::string &shellPath, const std::optional<framework::ContentDigest> &content,
              const framework::PictureProblem &problem) {
    if (content)
        knownFiles()[shellPath] = {*content, problem};
}

}  // namespace

std::vector<framework::PictureRead> openPictures(const std::vector<std::string> &shellPaths,
                                                 framework::Meanwhile meanwhile) {
    return openPictures(shellPaths, framework::Picture::FullSize, framework::Picture::FullSize,
                        meanwhile);
}

std::vector<framework::PictureRead> openPictures(const std::vector<std::string> &shellPaths,
                                                 int32_t fitWidth, int32_t fitHeight,
                                                 framework::Meanwhile meanwhile) {
    // A path that names no file gives no picture and is not read.
    std::vector<framework::Ref<framework::FolderItem>> files;
    std::vector<size_t> named;
    for (size_t i = 0; i < shellPaths.size(); ++i) {
        if (auto file = framework::GetFolderItem(shellPaths[i], framework::PathModeShell)) {
            files.push_back(std::move(file));
            named.push_back(i);
        }
    }
    std::vector<std::optional<framework::ContentDigest>> contents;
    for (const size_t i : named)
        contents.push_back(fileContent(shellPaths[i]));
    const std::vector<framework::PictureRead> read =
        framework::Picture::Read(files, fitWidth, fitHeight, meanwhile);
    std::vector<framework::PictureRead> pictures(
        shellPaths.size(), {nullptr, {framework::PictureProblem::NotAFile}});
    for (size_t k = 0; k < named.size(); ++k) {
        remember(shellPaths[named[k]], contents[k], read[k].problem);
        pictures[named[k]] = read[k];
    }
    return pictures;
}

std::vector<framework::PictureProblem> pictureProblems(const std::vector<std::string> &shellPaths,
                                                       int32_t fitWidth, int32_t fitHeight,
                                                       framework::Meanwhile meanwhile) {
    std::vector<framework::PictureProblem> problems(shellPaths.size());
    std::vector<std::string> unknown;
    std::vector<size_t> where;
    for (size_t i = 0; i < shellPaths.size(); ++i) {
        const std::optional<framework::ContentDigest> content = fileContent(shellPaths[i]);
        const auto known = knownFiles().find(shellPaths[i]);
        if (known != knownFiles().end() && content && known->second.content == *content) {
            problems[i] = known->second.problem;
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
