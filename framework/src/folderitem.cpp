// FolderItem: paths as the system's bytes. Every system call goes through the path bytes, never
// through QString, so names that are not UTF-8 keep working.
#include "framework/folderitem.h"

#include "fileio.h"
#include "jpegcodec.h"
#include "parallel.h"
#include "shellpath.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace framework {

namespace {

// getcwd with a null buffer and size 0 allocates a buffer of the size it needs, which the
// unique_ptr frees; an empty string when the call fails.
std::string workingFolder() {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string();
}

// Relative paths start from the working folder; one that cannot be read leaves them relative.
void normalise(std::string &path) {
    // For example, "photos/a.jpg" with working folder "/home/u" becomes "/home/u/photos/a.jpg",
    // and an empty path becomes the working folder itself.
    if (!path.starts_with('/')) {
        const std::string folder = workingFolder();
        if (!folder.empty())
            path = path.empty() ? folder : folder + (folder.ends_with('/') ? "" : "/") + path;
    }
    // Trailing slashes are cut so that Name and Parent see the last part: "/a/b//" becomes "/a/b",
    // while "/" stays.
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
}

// Empty paths and paths holding NUL are refused before stat, which would otherwise see a cut-off
// name.
bool statOf(const std::string &path, struct stat &info) {
    return usablePath(path) && ::stat(path.c_str(), &info) == 0;
}

// The unreserved characters of RFC 3986, which a file URL may hold unescaped.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

FolderItem::FolderItem(std::string path) : path_(std::move(path)) { normalise(path_); }

// The root is named "/"; a path still relative, because the working folder could not be read, is
// its own name when it holds no slash.
std::string FolderItem::Name() const {
    if (path_ == "/")
        return path_;
    const size_t slash = path_.rfind('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::string FolderItem::ShellPath() const { return shellQuote(path_); }

std::string FolderItem::URLPath() const {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path_) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte) || byte == '/') {
            url += c;
        } else {
            url += '%';
            url += hex[byte >> 4];
            url += hex[byte & 0x0F];
        }
    }
    return url;
}

bool FolderItem::Exists() const {
    struct stat info;
    return statOf(path_, info);
}

bool FolderItem::Directory() const {
    struct stat info;
    return statOf(path_, info) && S_ISDIR(info.st_mode);
}

// Refuses names that would leave this folder or cross into another; the two-byte string_view is
// needed because a plain literal would end at its NUL.
Ref<FolderItem> FolderItem::Child(std::string_view name) const {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return nullptr;
    std::string path = path_;
    // The root already ends in '/', so it gets no second slash.
    if (path.back() != '/')
        path += '/';
    path += name;
    return make<FolderItem>(std::move(path));
}

// The root and slash-less paths have no parent; "/a" gives "/", "/a/b" gives "/a".
Ref<FolderItem> FolderItem::Parent() const {
    const size_t slash = path_.rfind('/');
    if (path_ == "/" || slash == std::string::npos)
        return nullptr;
    return make<FolderItem>(slash == 0 ? std::string("/") : path_.substr(0, slash));
}

Ref<Picture> FolderItem::OpenAsPicture() const {
    return Picture::Open(Ref<FolderItem>(const_cast<FolderItem *>(this)));
}

// True when trySaveAsJPEG reports no error.
bool FolderItem::SaveAsJPEG(const Ref<Picture> &pic, Meanwhile meanwhile) const {
    return !trySaveAsJPEG(pic, meanwhile);
}

// Encodes first, then replaces the file atomically; a failed encode is reported as EFBIG for sides
// over jpeg::MaxSide, otherwise as ENOMEM.
std::optional<FileError> FolderItem::trySaveAsJPEG(const Ref<Picture> &pic,
                                                   Meanwhile meanwhile) const {
    const Picture &picture = *pic;
    const std::optional<jpeg::Encoded> encoded = jpeg::encode(picture, meanwhile);
    if (!encoded) {
        // Sizes within the codec's limit fail only for want of memory.
        const bool tooLarge = picture.Width() > jpeg::MaxSide || picture.Height() > jpeg::MaxSide;
        return FileError{tooLarge ? EFBIG : ENOMEM, path_};
    }
    std::optional<FileError> failure;
    const auto write = [&] {
        failure = replaceFileAtomically(path_, encoded->data.get(), encoded->size);
    };
    // Writing and syncing a large print can take longer than events may wait: answering them,
    // it runs on a helper thread.
    parallel::onThreads(0, write, meanwhile);
    return failure;
}

// Native mode takes the bytes as they are, shell mode unquotes them; an unknown mode, a failed
// unquote or a relative path gives nil, so the working folder is never added here.
Ref<FolderItem> GetFolderItem(std::string_view path, int32_t pathMode) {
    std::optional<std::string> bytes;
    if (pathMode == PathModeNative)
        bytes = std::string(path);
    else if (pathMode == PathModeShell)
        bytes = shellUnquote(path);
    if (!bytes || !bytes->starts_with('/'))
        return nullptr;
    return make<FolderItem>(std::move(*bytes));
}

}  // namespace framework
