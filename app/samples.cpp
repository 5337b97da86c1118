// Loading the sample pictures: executable -> its folder -> that folder's parent -> Resources.
#include "samples.h"

#include "framework/application.h"
#include "framework/folderitem.h"

namespace kelvaro {

namespace {

// The cache is the caller's own static reference, so each sample keeps its own picture; whatever
// OpenAsPicture answers is stored, and a nil answer leaves nothing to return early on, so the next
// call loads again.
framework::Ref<framework::Picture> cachedSample(framework::Ref<framework::Picture> &cache,
                                                const char *fileName) {
    if (cache)
        return cache;
    framework::Ref<framework::FolderItem> resources =
        framework::App()->ExecutableFile()->Parent()->Parent()->Child("Resources");
    if (!resources)
        return nullptr;
    cache = resources->Child(fileName)->OpenAsPicture();
    return cache;
}

}  // namespace

framework::Ref<framework::Picture> dummy_D() {
    // A function-local static, empty on the first call and kept for the program's life; it is the
    // cache that cachedSample fills.
    static framework::Ref<framework::Picture> cache;
    return cachedSample(cache, "dummy_D.jpg");
}

framework::Ref<framework::Picture> dummy_E() {
    static framework::Ref<framework::Picture> cache;
    return cachedSample(cache, "dummy_E.jpg");
}

}  // namespace kelvaro
