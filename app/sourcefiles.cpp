// The base name rule, and files by shell path.
#include "sourcefiles.h"

#include "framework/folderitem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace kelvaro {

// Strips a trailing ".mpo", compared without case: "/p/IMG.MPO" gives "/p/IMG", while "/p/IMG.jpg"
// comes back unchanged.
std::string baseName(std::string_view path) {
    constexpr std::string_view extension = ".mpo";
    // The strict comparison keeps a path that is only ".mpo" whole, so the base name is never
    // emptied.
    if (path.size() > extension.size()) {
        const std::string_view end = path.substr(path.size() - extension.size());
        // Only the path's character is lowered, because the extension literal is already
        // lowercase; it goes through unsigned char because passing tolower a negative char is
        // undefined.
        const bool matches = std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
        if (matches)
            return std::string(path.substr(0, path.size() - extension.size()));
    }
    return std::string(path);
}

// Position 0 gives the right picture and any other position the left: "/p/A.mpo" at 1 gives
// "/p/AL.jpg". Another extension stays, so "/p/A.jpg" gives "/p/A.jpgR.jpg".
std::string pictureShellPath(const std::string &mpoShellPath, size_t position) {
    return baseName(mpoShellPath) + (position == 0 ? "R.jpg" : "L.jpg");
}

// The first path is checked first, so when neither is chosen the user is asked for mpo 1; an empty
// answer means both are chosen.
std::string unchosenSourcesMessage(const std::string &path1, const std::string &path2) {
    if (path1 == "")
        return "please select mpo 1";
    if (path2 == "")
        return "please select mpo 2";
    return "";
}

std::string unchosenSourceMessage(const std::string &path1) {
    return path1 == "" ? "please select mpo" : "";
}

// Nullopt when the text names no file; otherwise whatever contentDigest answers, which may also be
// nullopt.
std::optional<framework::ContentDigest> fileContent(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? framework::contentDigest(*file) : std::nullopt;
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

// What the last reading of each file found, and the content the file held before it was read.
struct KnownFile {
    // The digest taken just before the reading; pictureProblems trusts problem only while the file
    // still has this digest.
    framework::ContentDigest content;
    framework::PictureProblem problem;
};

// A function-local static shared by openPictures, which writes it, and pictureProblems, which
// reads it; one entry per shell path, and each new reading replaces the last.
std::map<std::string, KnownFile> &knownFiles() {
    static std::map<std::string, KnownFile> files;
    return files;
}

// A file that gave no digest is not remembered, so pictureProblems will read it again.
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

// Only paths that name files are read, all in one batch; named maps batch index k back to the
// path's index. With p0, p1, p2 where p1 names no file: files holds f0 and f2, named is 0 and 2,
// read[1] lands in pictures[2], and pictures[1] keeps the NotAFile default.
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
    // The digests are taken before the reading, so a remembered problem is tied to content as it
    // was when reading began.
    const std::vector<std::optional<framework::ContentDigest>> contents =
        framework::contentDigests(files, meanwhile);
    const std::vector<framework::PictureRead> read =
        framework::Picture::Read(files, fitWidth, fitHeight, meanwhile);
    std::vector<framework::PictureRead> pictures(
        shellPaths.size(), {nullptr, {framework::PictureProblem::NotAFile}});
    // Every file read is remembered here, which is what lets a later pictureProblems call skip it.
    for (size_t k = 0; k < named.size(); ++k) {
        remember(shellPaths[named[k]], contents[k], read[k].problem);
        pictures[named[k]] = read[k];
    }
    return pictures;
}

// Reuses the remembered problem of each file whose current digest equals the one remembered and
// reads only the rest; since reading remembers again, a second call on unchanged files reads
// nothing.
std::vector<framework::PictureProblem> pictureProblems(const std::vector<std::string> &shellPaths,
                                                       int32_t fitWidth, int32_t fitHeight,
                                                       framework::Meanwhile meanwhile) {
    std::vector<framework::PictureProblem> problems(shellPaths.size());
    std::vector<std::string> unknown;
    std::vector<size_t> where;
    for (size_t i = 0; i < shellPaths.size(); ++i) {
        const std::optional<framework::ContentDigest> content = fileContent(shellPaths[i]);
        const auto known = knownFiles().find(shellPaths[i]);
        // Needs both a remembered entry and a current digest; a file that gives no digest is
        // always read.
        if (known != knownFiles().end() && content && known->second.content == *content) {
            problems[i] = known->second.problem;
        } else {
            unknown.push_back(shellPaths[i]);
            where.push_back(i);
        }
    }
    // read has one entry per unknown path, in order, so where[k] is the result's index for
    // read[k].
    const std::vector<framework::PictureRead> read =
        openPictures(unknown, fitWidth, fitHeight, meanwhile);
    for (size_t k = 0; k < read.size(); ++k)
        problems[where[k]] = read[k].problem;
    return problems;
}

// Shows the native path when the text names a file, else the text as typed.
std::string displayName(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? file->NativePath() : shellPath;
}

// A text that names no file is reported as such whatever problem says; that is why callers may
// pass an empty problem.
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
        // systemError is an errno value, turned into the system's own wording.
        return std::string("cannot be opened (") + std::strerror(problem.systemError) + ")";
    case Problem::Empty:
        return "is empty";
    case Problem::NotAPicture:
        return "is not a JPEG picture";
    case Problem::TooLarge:
        // Integer division: a MaxPixels of 250'500'000 would read "250 megapixels", the remainder
        // dropped.
        return "is larger than the " + std::to_string(framework::Picture::MaxPixels / 1'000'000) +
               " megapixels a picture may have";
    case Problem::UnsupportedKind:
        return "is a kind of JPEG that cannot be read (CMYK, 12-bit or lossless)";
    case Problem::Damaged:
        return "is damaged or cut short";
    case Problem::NotEnoughMemory:
        return "cannot be read: there is not enough memory";
    }
    // Reached for None and for any reason the switch does not return on.
    return "cannot be read";
}

// Unknown when either text names no file; otherwise the framework compares the picture with the
// one stored at position.
framework::StoredPicture storedIn(const std::string &shellPath, const std::string &mpoShellPath,
                                  size_t position) {
    auto picture = framework::GetFolderItem(shellPath, framework::PathModeShell);
    auto mpo = framework::GetFolderItem(mpoShellPath, framework::PathModeShell);
    if (!picture || !mpo)
        return framework::StoredPicture::Unknown;
    return framework::storedPicture(*picture, *mpo, position);
}

// Empty when the text names no file, when something stands there, or when nothing explains the
// absence. The folder is checked before the MPO file, so an unwritable folder is the reason given
// even for a single-picture file.
std::string whyNotExtracted(const std::string &shellPath, const std::string &mpoShellPath,
                            size_t position) {
    auto picture = framework::GetFolderItem(shellPath, framework::PathModeShell);
    if (!picture || picture->Exists())
        return "";
    // With the rights that the commands get: the effective ones.
    if (const auto folder = picture->Parent();
        folder && faccessat(AT_FDCWD, folder->NativePath().c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        // Taken at once, before NativePath is called again and might change errno.
        const std::string reason = std::strerror(errno);
        return "does not exist: exiftool cannot write into " + folder->NativePath() + " (" +
               reason + ")";
    }
    auto mpo = framework::GetFolderItem(mpoShellPath, framework::PathModeShell);
    // Only the left picture can be missing because the file holds one picture; a count of 1 gives
    // this reason.
    if (mpo && position == 1 && framework::storedPictureCount(*mpo, 2) == 1)
        return "does not exist: " + mpo->NativePath() + " holds one picture only, not a stereo pair";
    return "";
}

namespace {

// Why the MPO file at that shell path gives no picture of its own, as unreadableReason says it;
// empty when it gives one. Read at the smallest scale, which still reads all of its coded data.
std::string mpoUnreadableReason(const std::string &mpoShellPath) {
    const auto file = framework::GetFolderItem(mpoShellPath, framework::PathModeShell);
    if (!file)
        return unreadableReason(mpoShellPath, {});  // which says that it names no file
    // A 1 by 1 fit, so that the whole file is decoded without building a large picture.
    const framework::PictureRead read = framework::Picture::Read(file, 1, 1);
    return read.picture ? "" : unreadableReason(mpoShellPath, read.problem);
}

// The MPO files of missing pictures say more than "please run exiftool first" when they are
// themselves missing or unreadable, or when what they are or where they lie kept exiftool from
// writing; names of the others are gathered for that advice.
std::string unreadableSourcesMessage(const std::vector<PrintSource> &sources,
                                     bool moreToBeExtracted) {
    // reasons gets a line for every unread picture; missing gets only the pictures absent with
    // nothing to explain it; mpoReasons gets each distinct MPO line once. mpoReasonOf reads every
    // MPO file once, even when both of its pictures are missing. Example: a Loreo pair with both
    // pictures absent, unexplained, of a readable MPO file: missing has two lines, onlyMissing
    // stays true, and the user is told to run exiftool.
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
        // A picture that exists but gave no picture, or whose absence is explained, needs the full
        // list of reasons.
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
            // Searching the text keeps a line out when another MPO file already gave the same
            // line.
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
std::string mixedPairsMessage(const std::vector<PrintSource> &sources,
                              framework::Meanwhile meanwhile) {
    using framework::StoredPicture;
    // The queries are built in source order, so stored[i] answers for sources[i].
    std::vector<framework::StoredPictureQuery> queries;
    for (const PrintSource &source : sources)
        queries.push_back({framework::GetFolderItem(source.shellPath, framework::PathModeShell),
                           framework::GetFolderItem(source.mpoShellPath, framework::PathModeShell),
                           source.position});
    const std::vector<StoredPicture> stored = framework::storedPictures(queries, meanwhile);
    std::set<std::string> named;
    std::string names;
    // Each ordered pair is seen, so both pictures of a pair get their turn; only i is named. R1
    // Different with L1 Same names R1; both Different names neither, as both were changed on
    // purpose.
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

// The MPO comparison runs only when every picture was read, since a pair needs both pictures to be
// judged.
std::string printSourcesProblem(const std::vector<PrintSource> &sources, bool moreToBeExtracted,
                                framework::Meanwhile meanwhile) {
    if (std::string message = unreadableSourcesMessage(sources, moreToBeExtracted);
        !message.empty())
        return message;
    return mixedPairsMessage(sources, meanwhile);
}

}  // namespace kelvaro
