// Each ForeseenPictures has one detached thread that reads its file, finds the streams and their
// keys, publishes the keys, then decodes the streams side by side and publishes the pictures. The
// thread shares only its Foresight; an Open that matches a key waits for that stream's picture.
#include "framework/foreseenpictures.h"

#include "fileio.h"
#include "foresight.h"
#include "framework/folderitem.h"
#include "jpegcodec.h"
#include "jpegstreams.h"
#include "parallel.h"
#include "pictureaccess.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace framework {

namespace {

// An MPO file holds a stereo pair, some cameras a few more views; more is not worth decoding.
constexpr size_t MostPictures = 8;
// Larger files are not read ahead: no camera's pictures come near it.
constexpr size_t LargestFile = size_t{1} << 30;

}  // namespace

struct Foresight {
    struct Stream {
        jpeg::StreamKey key;
        bool decoded = false;
        Ref<Picture> picture;  // nil when the stream gave none
    };

    Foresight(int32_t fitWidth, int32_t fitHeight) : fitWidth(fitWidth), fitHeight(fitHeight) {}

    // The keys are pieces of bytes, which the foresight keeps from now on.
    void publishKeys(FileBytes read, const std::vector<jpeg::StreamKey> &keys) {
        {
            const std::lock_guard lock(mutex);
            bytes = std::move(read);
            for (const jpeg::StreamKey &key : keys)
                streams.push_back({key, false, nullptr});
            keysKnown = true;
        }
        changed.notify_all();
    }

    void publishPictures(std::vector<Ref<Picture>> &pictures) {
        {
            const std::lock_guard lock(mutex);
            for (size_t i = 0; i < pictures.size(); ++i) {
                streams[i].picture = std::move(pictures[i]);
                streams[i].decoded = true;
            }
        }
        changed.notify_all();
    }

    const int32_t fitWidth;
    const int32_t fitHeight;
    std::mutex mutex;
    std::condition_variable changed;
    bool keysKnown = false;
    FileBytes bytes;
    std::vector<Stream> streams;
    std::atomic<int32_t> taken{0};
    // Set when its ForeseenPictures goes: what is not decoded by then no Open will take.
    std::atomic<bool> forgotten{false};
};

namespace {

struct Living {
    std::mutex mutex;
    std::vector<std::shared_ptr<Foresight>> foresights;
};

// Never destroyed: a thread may still be decoding when the program exits.
Living &living() {
    static auto *all = new Living;
    return *all;
}

bool smallEnough(const std::string &path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) <= LargestFile;
}

void foresee(const std::shared_ptr<Foresight> &foresight, const std::string &path) {
    FileBytes bytes;
    if (smallEnough(path))
        if (FileResult<FileBytes> read = readWholeFile(path))
            bytes = std::move(*read);
    const std::vector<jpeg::StreamKey> keys =
        jpeg::streamsIn(bytes.data.get(), bytes.size, MostPictures);
    // Published first, so that an Open that holds none of these pictures need not wait for them.
    // The bytes stay where they are: the foresight only takes over their owner.
    const unsigned char *data = bytes.data.get();
    foresight->publishKeys(std::move(bytes), keys);

    std::vector<Ref<Picture>> pictures(keys.size());
    parallel::forEachPart(keys.size(), [&](size_t i) {
        if (foresight->forgotten)
            return;
        try {
            pictures[i] = jpeg::decode(data + keys[i].begin, keys[i].end - keys[i].begin,
                                       foresight->fitWidth, foresight->fitHeight)
                              .picture;
        } catch (...) {
            pictures[i] = nullptr;
        }
    });
    foresight->publishPictures(pictures);
}

Ref<Picture> copyOf(const Picture &picture) {
    Ref<Picture> copy = PictureAccess::uninitialised(picture.Width(), picture.Height());
    if (copy)
        std::memcpy(copy->pixels(), picture.pixels(),
                    static_cast<size_t>(picture.Height()) * picture.bytesPerRow());
    return copy;
}

// The copy of the picture of the stream whose key holds the bytes of key of data, once decoded;
// nil when no stream has such a key or its stream gave no picture.
Ref<Picture> pictureFor(Foresight &foresight, const unsigned char *data,
                        const jpeg::StreamKey &key) {
    std::unique_lock lock(foresight.mutex);
    foresight.changed.wait(lock, [&] { return foresight.keysKnown; });
    const auto stream = std::find_if(foresight.streams.begin(), foresight.streams.end(),
                                     [&](const Foresight::Stream &s) {
                                         return jpeg::sameKey(foresight.bytes.data.get(), s.key,
                                                              data, key);
                                     });
    if (stream == foresight.streams.end())
        return nullptr;
    foresight.changed.wait(lock, [&] { return stream->decoded; });
    if (!stream->picture)
        return nullptr;
    ++foresight.taken;
    return copyOf(*stream->picture);
}

}  // namespace

ForeseenPictures::ForeseenPictures(const Ref<FolderItem> &file, int32_t fitWidth,
                                   int32_t fitHeight)
    : foresight_(std::make_shared<Foresight>(fitWidth, fitHeight)) {
    try {
        std::thread(foresee, foresight_, file->NativePath()).detach();
    } catch (const std::system_error &) {
        foresight_->publishKeys({}, {});
        return;
    }
    const std::lock_guard lock(living().mutex);
    living().foresights.push_back(foresight_);
}

ForeseenPictures::~ForeseenPictures() {
    foresight_->forgotten = true;
    const std::lock_guard lock(living().mutex);
    std::erase(living().foresights, foresight_);
}

int32_t ForeseenPictures::taken() const { return foresight_->taken; }

Ref<Picture> foreseenPicture(const unsigned char *data, size_t size, int32_t fitWidth,
                             int32_t fitHeight) {
    std::vector<std::shared_ptr<Foresight>> candidates;
    {
        const std::lock_guard lock(living().mutex);
        for (const std::shared_ptr<Foresight> &foresight : living().foresights)
            if (foresight->fitWidth == fitWidth && foresight->fitHeight == fitHeight)
                candidates.push_back(foresight);
    }
    if (candidates.empty())
        return nullptr;
    const std::optional<jpeg::StreamKey> key = jpeg::streamKey(data, size, 0);
    if (!key)
        return nullptr;
    for (const std::shared_ptr<Foresight> &foresight : candidates)
        if (Ref<Picture> picture = pictureFor(*foresight, data, *key))
            return picture;
    return nullptr;
}

}  // namespace framework
