// Pictures decoded ahead of need: the JPEG pictures that a file holds one after another (the pair
// of an MPO file), read and decoded on a thread of their own while the program goes on, as
// Picture::Open(file, fitWidth, fitHeight) would decode them. While the object lives, such an Open
// of any file whose picture is one of them in every byte that decoding depends on (as when another
// program cuts the picture out of the file and rewrites its metadata) takes a copy of that
// decoding's picture, waiting for it if need be, instead of decoding the file again.
#pragma once

#include "framework/object.h"

#include <cstdint>
#include <memory>

namespace framework {

class FolderItem;
struct Foresight;

class ForeseenPictures {
public:
    ForeseenPictures(const Ref<FolderItem> &file, int32_t fitWidth, int32_t fitHeight);
    ~ForeseenPictures();
    ForeseenPictures(const ForeseenPictures &) = delete;
    ForeseenPictures &operator=(const ForeseenPictures &) = delete;

    // How many times Open has taken one of these pictures so far.
    int32_t taken() const;

private:
    std::shared_ptr<Foresight> foresight_;
};

}  // namespace framework
