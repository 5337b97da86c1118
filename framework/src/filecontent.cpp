// Digests and stored pictures. A container is read in growing pieces from its start: the
// pictures of an MPO file follow each other, so the first of a pair needs about half the file.
#include "framework/filecontent.h"

#include "fileio.h"
#include "framework/folderitem.h"
#include "jpegstreams.h"
#include "parallel.h"

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>

namespace framework {

namespace {

// Read beyond the guessed end of a stored picture at first: an MPO file's pictures carry their
// own metadata, which the picture cut out of it may have lost.
constexpr size_t Slack = 64 * 1024;

// Clamps at SIZE_MAX instead of wrapping, so a huge position or picture size asks for the whole
// container; a zero factor gives zero.
size_t saturatingProduct(size_t a, size_t b) { return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b; }
// Clamps at SIZE_MAX instead of wrapping, as saturatingProduct does.
size_t saturatingSum(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

// The digest pairs the file's size with std::hash of its bytes, which std::hash only keeps stable
// within one run of the program; nullopt when the file cannot be read whole.
std::optional<ContentDigest> digestOf(const std::string &path) {
    FileResult<FileBytes> bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    const std::string_view content(reinterpret_cast<const char *>(bytes->data.get()), bytes->size);
    return ContentDigest{bytes->size, std::hash<std::string_view>{}(content)};
}

// Compares the key of the picture file's first JPEG stream with the key of stream number position,
// counting from zero, in the container; Unknown whenever either file or either stream cannot be
// read.
StoredPicture storedAt(const std::string &picturePath, const std::string &containerPath,
                       size_t position) {
    FileResult<FileBytes> own = readWholeFile(picturePath);
    if (!own)
        return StoredPicture::Unknown;
    const std::optional<jpeg::StreamKey> key = jpeg::streamKey(own->data.get(), own->size, 0);
    if (!key)
        return StoredPicture::Unknown;
    // The first read takes position + 1 picture sizes plus Slack: for position 1 and a 3 MB
    // picture, 6 MB + 64 KiB.
    size_t most = saturatingSum(saturatingProduct(position + 1, own->size), Slack);
    for (;;) {
        FileResult<FileBytes> stored = readFileStart(containerPath, most);
        if (!stored)
            return StoredPicture::Unknown;
        // A read shorter than asked means the file ended there; a read of exactly most bytes may
        // have stopped inside a stream.
        const bool whole = stored->size < most;
        // A limit of position + 1 streams is enough to reach the one asked for.
        const std::vector<jpeg::StreamKey> streams =
            jpeg::streamsIn(stored->data.get(), stored->size, position + 1);
        // A stream that reaches the end of a piece may go on past it.
        if (streams.size() > position && (whole || streams[position].end < stored->size))
            return jpeg::sameKey(own->data.get(), *key, stored->data.get(), streams[position])
                       ? StoredPicture::Same
                       : StoredPicture::Different;
        // The whole container was seen and holds too few streams.
        if (whole)
            return StoredPicture::Unknown;
        // Doubling grows the read until the stream ends inside it or the file ends; the saturating
        // product keeps most from wrapping to a small number.
        most = saturatingProduct(most, 2);
    }
}

}  // namespace

// Reads the file through its native path bytes.
std::optional<ContentDigest> contentDigest(const FolderItem &file) {
    return digestOf(file.NativePath());
}

std::vector<std::optional<ContentDigest>> contentDigests(const std::vector<Ref<FolderItem>> &files,
                                                         Meanwhile meanwhile) {
    // Paths are taken on the calling thread before the parallel part, so the workers touch only
    // these strings.
    std::vector<std::string> paths;
    for (const Ref<FolderItem> &file : files)
        paths.push_back(file->NativePath());
    // One slot per file, each written by the one index that owns it, so the workers need no lock.
    std::vector<std::optional<ContentDigest>> digests(paths.size());
    parallel::forEachPart(paths.size(), [&](size_t i) {
        try {
            digests[i] = digestOf(paths[i]);
        } catch (const std::bad_alloc &) {
            digests[i] = std::nullopt;
        }
    }, meanwhile);
    return digests;
}

StoredPicture storedPicture(const FolderItem &picture, const FolderItem &container,
                            size_t position) {
    return storedAt(picture.NativePath(), container.NativePath(), position);
}

// A query missing its picture or container answers Unknown, as does a comparison that runs out of
// memory.
std::vector<StoredPicture> storedPictures(const std::vector<StoredPictureQuery> &queries,
                                          Meanwhile meanwhile) {
    struct Paths {
        std::string picture, container;
        size_t position;
    };
    std::vector<std::optional<Paths>> paths;
    for (const StoredPictureQuery &query : queries)
        paths.push_back(query.picture && query.container
                            ? std::optional(Paths{query.picture->NativePath(),
                                                  query.container->NativePath(), query.position})
                            : std::nullopt);
    // Unknown is the default, so skipped queries and bad_alloc need no write of their own.
    std::vector<StoredPicture> stored(paths.size(), StoredPicture::Unknown);
    parallel::forEachPart(paths.size(), [&](size_t i) {
        try {
            if (paths[i])
                stored[i] = storedAt(paths[i]->picture, paths[i]->container, paths[i]->position);
        } catch (const std::bad_alloc &) {
        }
    }, meanwhile);
    return stored;
}


// The number of streams that streamsIn finds, with most as its limit, in the whole container;
// nullopt when it cannot be read.
std::optional<size_t> storedPictureCount(const FolderItem &container, size_t most) {
    FileResult<FileBytes> bytes = readWholeFile(container.NativePath());
    if (!bytes)
        return std::nullopt;
    return jpeg::streamsIn(bytes->data.get(), bytes->size, most).size();
}

}  // namespace framework
