// The base name rule, and files by shell path.
#include "sourcefiles.h"

#include "framework/dialogs.h"
#include "framework/folderitem.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <cstring>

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
    const std::vector<std::string> &shellPaths, framework::Meanwhile meanwhile) {
    return openPictures(shellPaths, FullSize, FullSize, meanwhile);
}

std::vector<framework::Ref<framework::Picture>> openPictures(
    const std::vector<std::string> &shellPaths, int32_t fitWidth, int32_t fitHeight,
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
    std::vector<FileStamp> stamps;
    for (const size_t i : named)
        stamps.push_back(fileStamp(shellPaths[i]));
    const std::vector<framework::Ref<framework::Picture>> read =
        framework::Picture::Open(files, fitWidth, fitHeight, meanwhile);
    std::vector<framework::Ref<framework::Picture>> pictures(shellPaths.size());
    for (size_t k = 0; k < named.size(); ++k) {
        remember(shellPaths[named[k]], stamps[k], static_cast<bool>(read[k]));
        pictures[named[k]] = read[k];
    }
    return pictures;
}

std::vector<bool> readablePictures(const std::vector<std::string> &shellPaths, int32_t fitWidth,
                                   int32_t fitHeight, framework::Meanwhile meanwhile) {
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
    const std::vector<framework::Ref<framework::Picture>> read =
        openPictures(unknown, fitWidth, fitHeight, meanwhile);
    for (size_t k = 0; k < read.size(); ++k)
        readable[where[k]] = static_cast<bool>(read[k]);
    return readable;
}

std::string displayName(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? file->NativePath() : shellPath;
}

std::string whyUnreadable(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    if (!file)
        return "is not a file name";
    using Check = framework::PictureFileCheck;
    const Check check = framework::Picture::Check(file);
    switch (check.problem) {
    case Check::None:
        return "";
    case Check::Missing:
        return "does not exist";
    case Check::NotAFile:
        return "is not a file";
    case Check::CannotOpen:
        return std::string("cannot be opened (") + std::strerror(check.systemError) + ")";
    case Check::Empty:
        return "is empty";
    case Check::NotAPicture:
        return "is not a JPEG picture";
    case Check::TooLarge:
        return "is larger than the " + std::to_string(framework::Picture::MaxPixels / 1'000'000) +
               " megapixels a picture may have";
    case Check::UnsupportedKind:
        return "is a kind of JPEG that cannot be read (CMYK)";
    case Check::Damaged:
        return "is damaged or cut short";
    }
    return "cannot be read";
}

bool olderThanItsSource(const std::string &shellPath, const std::string &mpoShellPath) {
    const FileStamp picture = fileStamp(shellPath);
    const FileStamp mpo = fileStamp(mpoShellPath);
    return picture.size >= 0 && mpo.size >= 0 && picture.modified < mpo.modified;
}

namespace {

// The MPO files of missing pictures say more than "please run exiftool first" when they are
// themselves missing or unreadable; names of the others are gathered for that advice.
std::string unreadableSourcesMessage(const std::vector<PrintSource> &sources) {
    std::string missing, reasons, mpoReasons;
    bool onlyMissing = true;
    for (const PrintSource &source : sources) {
        if (source.picture)
            continue;
        const std::string name = displayName(source.shellPath);
        std::string why = whyUnreadable(source.shellPath);
        if (why.empty())
            why = "cannot be read";
        reasons += "\n" + name + " " + why;
        if (why != "does not exist") {
            onlyMissing = false;
            continue;
        }
        missing += "\n" + name;
        if (const std::string mpoWhy = whyUnreadable(source.mpoShellPath); !mpoWhy.empty()) {
            onlyMissing = false;
            const std::string line = '\n' + displayName(source.mpoShellPath) + " " + mpoWhy;
            if (mpoReasons.find(line) == std::string::npos)
                mpoReasons += line;
        }
    }
    if (reasons.empty())
        return "";
    if (onlyMissing)
        return "These pictures could not be read; please run exiftool first:" + missing;
    return "These pictures could not be read:" + reasons + mpoReasons;
}

}  // namespace

std::string printSourcesProblem(const std::vector<PrintSource> &sources) {
    if (std::string message = unreadableSourcesMessage(sources); !message.empty())
        return message;
    std::string stale;
    for (const PrintSource &source : sources)
        if (olderThanItsSource(source.shellPath, source.mpoShellPath))
            stale += '\n' + displayName(source.shellPath);
    if (stale.empty())
        return "";
    return "These pictures are older than their MPO file, so they may come from an earlier file "
           "of that name; please move them away and run exiftool again:" + stale;
}

}  // namespace kelvaro
