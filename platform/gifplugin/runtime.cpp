// Entry points of the runtime, resolved by name when the plug-in is loaded.
#include "runtime.h"

#include "entrypoints.h"

namespace gifplugin::runtime {
namespace {

using pluginapi::Entry;
using pluginapi::Function;

// Each pointer stays null until resolve finds its entry; the wrappers below check the optional
// ones before each call.
struct EntryPoints {
    Function<Entry::PluginRegisterClass> registerClass = nullptr;
    Function<Entry::LockObject> lockObject = nullptr;
    Function<Entry::UnlockObject> unlockObject = nullptr;
    Function<Entry::MemoryBlockGetPtr> memoryBlockGetPtr = nullptr;
    Function<Entry::MemoryBlockGetSize> memoryBlockGetSize = nullptr;
    Function<Entry::FolderItemGetNativePath> folderItemGetNativePath = nullptr;
};

EntryPoints entryPoints;

}  // namespace

bool resolve(EntryPointResolver resolver) {
    if (!resolver)
        return false;
    // The lookups fill a local copy that replaces entryPoints in one assignment, so a second
    // resolve leaves no pointer from the first behind, even when it then answers False.
    EntryPoints found;
    found.registerClass = pluginapi::resolve<Entry::PluginRegisterClass>(resolver);
    found.lockObject = pluginapi::resolve<Entry::LockObject>(resolver);
    found.unlockObject = pluginapi::resolve<Entry::UnlockObject>(resolver);
    found.memoryBlockGetPtr = pluginapi::resolve<Entry::MemoryBlockGetPtr>(resolver);
    found.memoryBlockGetSize = pluginapi::resolve<Entry::MemoryBlockGetSize>(resolver);
    found.folderItemGetNativePath = pluginapi::resolve<Entry::FolderItemGetNativePath>(resolver);
    entryPoints = found;
    // A missing memory-block or path entry still answers True; its wrapper then answers nullopt or
    // null.
    return found.registerClass && found.lockObject && found.unlockObject;
}

// No null check here: this depends on resolve having answered True.
void registerClass(ClassDefinition *definition) { entryPoints.registerClass(definition); }

void lockObject(RuntimeObject object) {
    // Nil is skipped, so Held can store and replace nil without calling the runtime.
    if (object)
        entryPoints.lockObject(object);
}

void unlockObject(RuntimeObject object) {
    if (object)
        entryPoints.unlockObject(object);
}

std::optional<std::span<const uint8_t>> memoryBlockBytes(RuntimeObject block) {
    // Without its size a block cannot be read safely at all, however large it may be.
    if (!block || !entryPoints.memoryBlockGetPtr || !entryPoints.memoryBlockGetSize)
        return std::nullopt;
    const auto *bytes = static_cast<const uint8_t *>(entryPoints.memoryBlockGetPtr(block));
    const int32_t size = entryPoints.memoryBlockGetSize(block);
    // A negative size is refused rather than cast to a huge size_t.
    if (!bytes || size < 0)
        return std::nullopt;
    return std::span<const uint8_t>(bytes, static_cast<size_t>(size));
}

const char *folderItemPath(RuntimeObject file) {
    return file && entryPoints.folderItemGetNativePath ? entryPoints.folderItemGetNativePath(file)
                                                       : nullptr;
}

}  // namespace gifplugin::runtime
