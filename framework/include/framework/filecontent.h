// Files known by what they hold, never by their dates: a digest that tells one content of a file
// from another, and whether a file's JPEG picture is one of the pictures another file stores one
// after another (the pair of an MPO file), compared without decoding either.
#pragma once

#include "framework/meanwhile.h"
#include "framework/object.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace framework {

class FolderItem;

// What a file held when it was read: equal digests, equal contents (but for a one in 2^64 chance).
struct ContentDigest {
    uint64_t size = 0;
    uint64_t hash = 0;
    bool operator==(const ContentDigest &) const = default;
};
// The digest of the regular file's content; nullopt when it cannot be read (missing, a folder,
// a pipe, unreadable).
std::optional<ContentDigest> contentDigest(const FolderItem &file);
// The digests of the files, in their order, read side by side on helper threads while the calling
// thread does with events what meanwhile says, as Picture::Read of several files reads them: a
// camera's large files take the main thread too long one after another.
std::vector<std::optional<ContentDigest>> contentDigests(const std::vector<Ref<FolderItem>> &files,
                                                         Meanwhile meanwhile);

enum class StoredPicture {
    Same,       // every byte that decoding depends on is that picture's
    Different,  // the file holds another picture
    Unknown,    // a file cannot be read, or its structure cannot be followed that far
};
// Whether the JPEG picture in `picture` is the one stored at `position` (0: the first) in
// `container`. Metadata that the decoder skips does not count, so a picture that exiftool cut out
// with its metadata rewritten is still the same. `container` is read only as far as that
// picture's end.
StoredPicture storedPicture(const FolderItem &picture, const FolderItem &container,
                            size_t position);
// A picture and where it may be stored, for storedPictures; a nil file makes the answer Unknown.
struct StoredPictureQuery {
    Ref<FolderItem> picture;
    Ref<FolderItem> container;
    size_t position = 0;
};
// storedPicture of each, in their order, read side by side on helper threads while the calling
// thread does with events what meanwhile says: at a camera's size each reads megabytes.
std::vector<StoredPicture> storedPictures(const std::vector<StoredPictureQuery> &queries,
                                          Meanwhile meanwhile);
// How many JPEG pictures `container` stores one after another, counting no further than `most`;
// nullopt when it cannot be read.
std::optional<size_t> storedPictureCount(const FolderItem &container, size_t most);

}  // namespace framework
