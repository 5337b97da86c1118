// Entry points of the runtime, resolved by name when the plug-in is loaded.
#include "runtime.h"

namespace gifplugin::runtime {
namespace {

struct EntryPoints {
    PluginRegisterClassFunction registerClass = nullptr;
    REALLockObjectFunction lockObject = nullptr;
    REALUnlockObjectFunction unlockObject = nullptr;
    MemoryBlockGetPtrFunction memoryBlockGetPtr = nullptr;
    MemoryBlockGetSizeFunction memoryBlockGetSize = nullptr;
    FolderItemGetNativePathFunction folderItemGetNativePath = nullptr;
};

EntryPoints entryPoints;

template <typename Function>
Function lookUp(REALEntryPointResolver resolver, const char *name) {
    return reinterpret_cast<Function>(resolver(name));
}

}  // namespace

bool resolve(REALEntryPointResolver resolver) {
    if (!resolver)
        return false;
    EntryPoints found;
    found.registerClass = lookUp<PluginRegisterClassFunction>(resolver, "PluginRegisterClass");
    found.lockObject = lookUp<REALLockObjectFunction>(resolver, "REALLockObject");
    found.unlockObject = lookUp<REALUnlockObjectFunction>(resolver, "REALUnlockObject");
    found.memoryBlockGetPtr = lookUp<MemoryBlockGetPtrFunction>(resolver, "memoryBlockGetPtr");
    found.memoryBlockGetSize = lookUp<MemoryBlockGetSizeFunction>(resolver, "memoryBlockGetSize");
    found.folderItemGetNativePath =
        lookUp<FolderItemGetNativePathFunction>(resolver, "folderItemGetNativePath");
    entryPoints = found;
    return found.registerClass && found.lockObject && found.unlockObject;
}

void registerClass(REALclassDefinition *definition) { entryPoints.registerClass(definition); }

void lockObject(REALobject object) {
    if (object)
        entryPoints.lockObject(object);
}

void unlockObject(REALobject object) {
    if (object)
        entryPoints.unlockObject(object);
}

std::optional<std::span<const uint8_t>> memoryBlockBytes(REALobject block) {
    // Without its size a block cannot be read safely at all, however large it may be.
    if (!block || !entryPoints.memoryBlockGetPtr || !entryPoints.memoryBlockGetSize)
        return std::nullopt;
    const auto *bytes = static_cast<const uint8_t *>(entryPoints.memoryBlockGetPtr(block));
    const int32_t size = entryPoints.memoryBlockGetSize(block);
    if (!bytes || size < 0)
        return std::nullopt;
    return std::span<const uint8_t>(bytes, static_cast<size_t>(size));
}

const char *folderItemPath(REALobject file) {
    return file && entryPoints.folderItemGetNativePath ? entryPoints.folderItemGetNativePath(file)
                                                       : nullptr;
}

}  // namespace gifplugin::runtime
