// The record of what the thumbnails show.
#include "shownpictures.h"

namespace kelvaro {

std::optional<framework::PictureProblem>
ShownPictures::problemOf(const std::string &shellPath, const framework::ContentDigest &content) const {
    for (const auto &[canvas, shown] : shown_)
        if (shown.shellPath == shellPath && shown.content == content)
            return shown.problem;
    return std::nullopt;
}

}  // namespace kelvaro
