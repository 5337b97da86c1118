// Files and folders by path. A FolderItem keeps the path as the system's bytes, so a name that is
// not valid UTF-8 still names the same file.
#pragma once

#include "framework/fileerror.h"
#include "framework/meanwhile.h"
#include "framework/object.h"
#include "framework/picture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

class FolderItem : public Object {
public:
    // path: an absolute path in the system's bytes; a relative one is taken from the working folder
    // (and stays relative if the working folder cannot be read). Trailing slashes are dropped.
    explicit FolderItem(std::string path);

    // The path as the system's bytes.
    const std::string &NativePath() const { return path_; }
    // The last part of the path; "/" for the root.
    std::string Name() const;
    // The path as shell text that a command line takes as one word, for any name: A-Z a-z 0-9
    // _ . / - and the bytes 0x80 to 0xFF stand as they are, a newline stands inside single quotes, every other byte follows
    // a backslash. GetFolderItem(ShellPath(), 1) gives the same file back.
    std::string ShellPath() const;
    // file:// URL with every byte outside the unreserved set percent-encoded.
    std::string URLPath() const;

    bool Exists() const;
    bool Directory() const;
    // The item of that name inside this folder (it need not exist). Nil for a name that is empty,
    // "." or "..", or that holds a slash.
    Ref<FolderItem> Child(std::string_view name) const;
    // The folder that holds this item; nil for the root.
    Ref<FolderItem> Parent() const;

    Ref<Picture> OpenAsPicture() const;
    // Writes pic as a JPEG (quality 90, 4:2:0) through a temporary file in the same folder and a
    // rename: a failed save leaves no partial file and the earlier file whole. False on failure.
    // The new file gets the mode of a newly created file (0666 less the umask). A large picture
    // is encoded on helper threads and the file written on one, while the calling thread does
    // with events what meanwhile says. A nil pic raises NilObjectException.
    bool SaveAsJPEG(const Ref<Picture> &pic, Meanwhile meanwhile = Meanwhile::HoldEvents) const;
    // SaveAsJPEG that tells why it failed: nullopt once the file is written, else the reason.
    std::optional<FileError> trySaveAsJPEG(const Ref<Picture> &pic,
                                           Meanwhile meanwhile = Meanwhile::HoldEvents) const;

private:
    std::string path_;
};

// The path modes of GetFolderItem.
constexpr int32_t PathModeNative = 0;
constexpr int32_t PathModeShell = 1;

// The item for a path: mode 1 takes a ShellPath (backslash escapes, single and double quotes;
// no expansions, so $ and ` stand for themselves), mode 0 the native path. Nil for an empty or
// relative path (a path names a file only from the root, never from the working folder), an
// unknown mode, or shell text with an unterminated quote.
Ref<FolderItem> GetFolderItem(std::string_view path, int32_t pathMode);

}  // namespace framework
