// Entry points of the runtime, resolved by name on first use. Only the main thread of the
// runtime calls the plug-in, so the slots need no lock.
#include "runtime.h"

#include "entrypoints.h"

namespace zqm::runtime {
namespace {

using pluginapi::Entry;

EntryPointResolver resolver = nullptr;
void *slots[pluginapi::entryCount] = {};

// The entry point as its function type, or null; a runtime may offer a name later than at load,
// so only a found address is kept.
template <Entry E>
pluginapi::Function<E> entry() {
    void *&slot = slots[static_cast<size_t>(E)];
    if (!slot && resolver)
        slot = resolver(pluginapi::nameOf<E>);
    return pluginapi::as<E>(slot);
}

}  // namespace

void setResolver(EntryPointResolver newResolver) {
    resolver = newResolver;
    for (void *&slot : slots)
        slot = nullptr;
}

void registerPluginVersion(int32_t pluginVersion) {
    if (auto f = entry<Entry::RegisterPluginVersion>())
        f(pluginVersion);
}

double version() {
    auto f = entry<Entry::GetRuntimeVersion>();
    return f ? f() : 0;
}

void registerClass(ClassDefinition *definition) {
    if (auto f = entry<Entry::PluginRegisterClass>())
        f(definition);
}

void lockObject(RuntimeObject object) {
    if (auto f = entry<Entry::LockObject>())
        f(object);
}

void unlockObject(RuntimeObject object) {
    if (auto f = entry<Entry::UnlockObject>())
        f(object);
}

int32_t lockPictureDescription(RuntimeObject picture, PictureDescription *description) {
    auto f = entry<Entry::LockPictureDescription>();
    return f ? f(picture, description) : 0;
}

bool lockPictureDescriptionAs(RuntimeObject picture, PictureDescription *description, int32_t type) {
    auto f = entry<Entry::LockPictureDescriptionOfType>();
    // Only the low byte carries the answer.
    return f && (f(picture, description, type) & 0xFF) != 0;
}

void unlockPictureDescription(RuntimeObject picture) {
    if (auto f = entry<Entry::UnlockPictureDescription>())
        f(picture);
}

void pictureClearCache(RuntimeObject picture) {
    if (auto f = entry<Entry::PictureClearCache>())
        f(picture);
}

void *loadObjectMethod(RuntimeObject object, const char *declaration) {
    auto f = entry<Entry::LoadObjectMethod>();
    return f ? f(object, declaration) : nullptr;
}

RuntimeObject pictureGraphics(RuntimeObject picture) {
    auto f = entry<Entry::PluginPictureGraphicsGetter>();
    return f ? f(picture) : nullptr;
}

RuntimeObject newPicture(int32_t width, int32_t height, int32_t depth) {
    auto f = entry<Entry::NewPicture>();
    return f ? f(width, height, depth) : nullptr;
}

RuntimeObject newMemoryBlock(int32_t size) {
    auto f = entry<Entry::NewMemoryBlock>();
    return f ? f(size) : nullptr;
}

void *memoryBlockPointer(RuntimeObject block) {
    auto f = entry<Entry::MemoryBlockGetPtr>();
    return f ? f(block) : nullptr;
}

int64_t memoryBlockSize(RuntimeObject block) {
    auto f = entry<Entry::MemoryBlockGetSize>();
    if (!f)
        return -1;
    // A negative size is no size a block can have: nothing of it may be read.
    const int32_t size = f(block);
    return size < 0 ? 0 : size;
}

}  // namespace zqm::runtime
