// The base name rule, and files by shell path.
#include "sourcefiles.h"

#include "framework/dialogs.h"
#include "framework/folderitem.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

#include <sys/stat.h>

namespace kelvaro {

std::string baseName(std::string_view path) {
    constexpr std::string_view extension = ".mpo";
    if (path.size() > extension.size()) {
        const std::string_view end = path.substr(path.size() - extension.size());
        const bool matches = std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
        if (matches)
            return std::string(path.substr(0, path.size() - extension.size()));
    }
    return std::string(path);
}

bool bothSourcesChosen(const std::string &path1, const std::string &path2) {
    if (path1 == "") {
        framework::MsgBox("please select mpo 1");
        return false;
    }
    if (path2 == "") {
        framework::MsgBox("please select mpo 2");
        return false;
    }
    return true;
}

bool sourceChosen(const std::string &path1) {
    if (path1 == "") {
        framework::MsgBox("please select mpo");
        return false;
    }
    return true;
}

FileStamp fileStamp(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    struct stat st;
    if (!file || stat(file->NativePath().c_str(), &st) != 0)
        return {};
    const auto nanoseconds = [](const timespec &t) {
        return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

framework::Ref<framework::Picture> openPicture(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? framework::Picture::Open(file) : nullptr;
}

framework::Ref<framework::Picture> openPicture(const std::string &shellPath, int32_t fitWidth,
                                               int32_t fitHeight) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? framework::Picture::Open(file, fitWidth, fitHeight) : nullptr;
}

namespace {

// What the last reading of each file found, as the file stood before it was read.
struct KnownFile {
    FileStamp stamp;
    bool readable = false;
};

std::map<std::string, KnownFile> &knownFiles() {
    static std::map<std::string, KnownFile> files;
    return files;
}

void remember(const std::string &shellPath, const FileStamp &stamp, bool readable) {
    if (stamp.size >= 0)
        knownFiles()[shellPath] = {stamp, readable};
}

constexpr int32_t FullSize = std::numeric_limits<int32_t>::max();

}  // namespace

std::vector<framework::Ref<framework::Picture>> openPictures(
    const std::vector<std::string> &shellPaths) {
    return openPictures(shellPaths, FullSize, FullSize);
}

std::vector<framework::Ref<framework::Picture>> openPictures(
    const std::vector<std::string> &shellPaths, int32_t fitWidth, int32_t fitHeight) {
    // A path that names no file gives no picture and is not read.
    std::vector<framework::Ref<framework::FolderItem>> files;
    std::vector<size_t> named;
    for (size_t i = 0; i < shellPaths.size(); ++i) {
        if (auto file = framework::GetFolderItem(shellPaths[i], framework::PathModeShell)) {
            files.push_back(std::move(file));
            named.push_back(i);
        }
    }
    std::vector<FileStamp> stamps;
    for (const size_t i : named)
        stamps.push_back(fileStamp(shellPaths[i]));
    const std::vector<framework::Ref<framework::Picture>> read =
        framework::Picture::Open(files, fitWidth, fitHeight);
    std::vector<framework::Ref<framework::Picture>> pictures(shellPaths.size());
    for (size_t k = 0; k < named.size(); ++k) {
        remember(shellPaths[named[k]], stamps[k], static_cast<bool>(read[k]));
        pictures[named[k]] = read[k];
    }
    return pictures;
}

// The smallest scale the decoder offers still reads all of the file's data.
std::vector<bool> readablePictures(const std::vector<std::string> &shellPaths) {
    std::vector<bool> readable(shellPaths.size());
    std::vector<std::string> unknown;
    std::vector<size_t> where;
    for (size_t i = 0; i < shellPaths.size(); ++i) {
        const FileStamp stamp = fileStamp(shellPaths[i]);
        const auto known = knownFiles().find(shellPaths[i]);
        if (known != knownFiles().end() && stamp.size >= 0 && known->second.stamp == stamp) {
            readable[i] = known->second.readable;
        } else {
            unknown.push_back(shellPaths[i]);
            where.push_back(i);
        }
    }
    const std::vector<framework::Ref<framework::Picture>> read = openPictures(unknown, 1, 1);
    for (size_t k = 0; k < read.size(); ++k)
        readable[where[k]] = static_cast<bool>(read[k]);
    return readable;
}

std::string displayName(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? file->NativePath() : shellPath;
}

}  // namespace kelvaro
