// The base name rule, and files by shell path.
#include "sourcefiles.h"

#include "framework/dialogs.h"
#include "framework/folderitem.h"

#include <algorithm>
#include <cctype>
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
    framework::PictureProblem problem;
};

std::map<std::string, KnownFile> &knownFiles() {
    static std::map<std::string, KnownFile> files;
    return files;
}

void remember(const std::string &shellPath, const FileStamp &stamp,
              const framework::PictureProblem &problem) {
    if (stamp.size >= 0)
        knownFiles()[shellPath] = {stamp, problem};
}

}  // namespace

std::vector<framework::PictureRead> openPictures(const std::vector<std::string> &shellPaths) {
    return openPictures(shellPaths, framework::Picture::FullSize, framework::Picture::FullSize);
}

std::vector<framework::PictureRead> openPictures(const std::vector<std::string> &shellPaths,
                                                 int32_t fitWidth, int32_t fitHeight) {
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
    const std::vector<framework::PictureRead> read =
        framework::Picture::Read(files, fitWidth, fitHeight);
    std::vector<framework::PictureRead> pictures(
        shellPaths.size(), {nullptr, {framework::PictureProblem::NotAFile}});
    for (size_t k = 0; k < named.size(); ++k) {
        remember(shellPaths[named[k]], stamps[k], read[k].problem);
        pictures[named[k]] = read[k];
    }
    return pictures;
}

std::vector<framework::PictureProblem> pictureProblems(const std::vector<std::string> &shellPaths,
                                                       int32_t fitWidth, int32_t fitHeight) {
    std::vector<framework::PictureProblem> problems(shellPaths.size());
    std::vector<std::string> unknown;
    std::vector<size_t> where;
    for (size_t i = 0; i < shellPaths.size(); ++i) {
        const FileStamp stamp = fileStamp(shellPaths[i]);
        const auto known = knownFiles().find(shellPaths[i]);
        if (known != knownFiles().end() && stamp.size >= 0 && known->second.stamp == stamp) {
            problems[i] = known->second.problem;
        } else {
            unknown.push_back(shellPaths[i]);
            where.push_back(i);
        }
    }
    const std::vector<framework::PictureRead> read = openPictures(unknown, fitWidth, fitHeight);
    for (size_t k = 0; k < read.size(); ++k)
        problems[where[k]] = read[k].problem;
    return problems;
}

std::string displayName(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? file->NativePath() : shellPath;
}

std::string unreadableReason(const std::string &shellPath,
                             const framework::PictureProblem &problem) {
    if (!framework::GetFolderItem(shellPath, framework::PathModeShell))
        return "is not a file name";
    using Problem = framework::PictureProblem;
    switch (problem.reason) {
    case Problem::None:
        break;
    case Problem::Missing:
        return "does not exist";
    case Problem::NotAFile:
        return "is not a file";
    case Problem::CannotOpen:
        return std::string("cannot be opened (") + std::strerror(problem.systemError) + ")";
    case Problem::Empty:
        return "is empty";
    case Problem::NotAPicture:
        return "is not a JPEG picture";
    case Problem::TooLarge:
        return "is larger than the " + std::to_string(framework::Picture::MaxPixels / 1'000'000) +
               " megapixels a picture may have";
    case Problem::UnsupportedKind:
        return "is a kind of JPEG that cannot be read (CMYK, 12-bit or lossless)";
    case Problem::Damaged:
        return "is damaged or cut short";
    case Problem::NotEnoughMemory:
        return "cannot be read: there is not enough memory";
    }
    return "cannot be read";
}

bool olderThanItsSource(const std::string &shellPath, const std::string &mpoShellPath) {
    const FileStamp picture = fileStamp(shellPath);
    const FileStamp mpo = fileStamp(mpoShellPath);
    return picture.size >= 0 && mpo.size >= 0 && picture.modified < mpo.modified;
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
// themselves missing or unreadable; names of the others are gathered for that advice.
std::string unreadableSourcesMessage(const std::vector<PrintSource> &sources) {
    std::string missing, reasons, mpoReasons;
    std::map<std::string, std::string> mpoReasonOf;
    bool onlyMissing = true;
    for (const PrintSource &source : sources) {
        if (source.read.picture)
            continue;
        const std::string name = displayName(source.shellPath);
        reasons += "\n" + name + " " + unreadableReason(source.shellPath, source.read.problem);
        if (source.read.problem.reason != framework::PictureProblem::Missing) {
            onlyMissing = false;
            continue;
        }
        missing += "\n" + name;
        const auto [known, isNew] = mpoReasonOf.try_emplace(source.mpoShellPath);
        if (isNew)
            known->second = mpoUnreadableReason(source.mpoShellPath);
        if (const std::string &mpoWhy = known->second; !mpoWhy.empty()) {
            onlyMissing = false;
            const std::string line = "\n" + displayName(source.mpoShellPath) + " " + mpoWhy;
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
            stale += "\n" + displayName(source.shellPath);
    if (stale.empty())
        return "";
    return "These pictures are older than their MPO file, so they may come from an earlier file "
           "of that name; please move them away and run exiftool again:" + stale;
}

}  // namespace kelvaro
