// The one record of pictures already read: what each thumbnail canvas shows, and what reading its
// file answered. Kept by the main window; the extraction's check asks it, so that a file that
// still holds what a thumbnail read is not read again.
#pragma once

#include "framework/controls.h"
#include "framework/filecontent.h"
#include "framework/picture.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kelvaro {

class ShownPictures {
public:
    // What one canvas shows: its file, what the file held before it was read (nullopt when it
    // could not be read), what reading it answered, and the canvas's setting count then.
    struct Shown {
        std::string shellPath;
        std::optional<framework::ContentDigest> content;
        framework::PictureProblem problem;
        uint64_t setting = 0;
    };

    // What the canvas shows; an empty record until one is kept.
    const Shown &of(const framework::Canvas &canvas) { return shown_[&canvas]; }
    void keep(const framework::Canvas &canvas, Shown shown) { shown_[&canvas] = std::move(shown); }

    // What reading the file of that shell path answered when it held content, as a canvas shows
    // it; nullopt when none does.
    std::optional<framework::PictureProblem> problemOf(const std::string &shellPath,
                                                       const framework::ContentDigest &content) const;

private:
    std::map<const framework::Canvas *, Shown> shown_;
};

}  // namespace kelvaro
