// Entry points of the runtime, resolved by name on first use. Only the main thread of the
// runtime calls the plug-in, so the slots need no lock.
#include "runtime.h"

namespace zqm::runtime {
namespace {

enum Slot {
    RegisterPluginVersionSlot,
    GetRBVersionSlot,
    PluginRegisterClassSlot,
    LockObjectSlot,
    UnlockObjectSlot,
    LockPictureDescriptionSlot,
    LockPictureDescriptionAsSlot,
    UnlockPictureDescriptionSlot,
    PictureClearCacheSlot,
    LoadObjectMethodSlot,
    PictureGraphicsSlot,
    NewPictureSlot,
    NewMemoryBlockSlot,
    MemoryBlockGetPtrSlot,
    MemoryBlockGetSizeSlot,
    SlotCount
};

constexpr const char *slotNames[SlotCount] = {
    "RegisterPluginVersion",
    "REALGetRBVersion",
    "PluginRegisterClass",
    "REALLockObject",
    "REALUnlockObject",
    "lockPictureDescription",
    "REALLockPictureDescription",
    "unlockPictureDescription",
    "REALPictureClearCache",
    "REALLoadObjectMethod",
    "pluginPictureGraphicsGetter",
    "newPicture",
    "newMemoryBlock",
    "memoryBlockGetPtr",
    "memoryBlockGetSize",
};

REALEntryPointResolver resolver = nullptr;
void *slots[SlotCount] = {};

// The entry point as its function type, or null; a runtime may offer a name later than at load,
// so only a found address is kept.
template <typename Function>
Function entry(Slot slot) {
    if (!slots[slot] && resolver)
        slots[slot] = resolver(slotNames[slot]);
    return reinterpret_cast<Function>(slots[slot]);
}

}  // namespace

void setResolver(REALEntryPointResolver newResolver) {
    resolver = newResolver;
    for (void *&slot : slots)
        slot = nullptr;
}

void registerPluginVersion(int32_t pluginVersion) {
    if (auto f = entry<RegisterPluginVersionFunction>(RegisterPluginVersionSlot))
        f(pluginVersion);
}

double version() {
    auto f = entry<REALGetRBVersionFunction>(GetRBVersionSlot);
    return f ? f() : 0;
}

void registerClass(REALclassDefinition *definition) {
    if (auto f = entry<PluginRegisterClassFunction>(PluginRegisterClassSlot))
        f(definition);
}

void lockObject(REALobject object) {
    if (auto f = entry<REALLockObjectFunction>(LockObjectSlot))
        f(object);
}

void unlockObject(REALobject object) {
    if (auto f = entry<REALUnlockObjectFunction>(UnlockObjectSlot))
        f(object);
}

int32_t lockPictureDescription(REALobject picture, REALpictureDescription *description) {
    auto f = entry<LockPictureDescriptionFunction>(LockPictureDescriptionSlot);
    return f ? f(picture, description) : 0;
}

bool lockPictureDescriptionAs(REALobject picture, REALpictureDescription *description, int32_t type) {
    auto f = entry<REALLockPictureDescriptionFunction>(LockPictureDescriptionAsSlot);
    // Only the low byte carries the answer.
    return f && (f(picture, description, type) & 0xFF) != 0;
}

void unlockPictureDescription(REALobject picture) {
    if (auto f = entry<UnlockPictureDescriptionFunction>(UnlockPictureDescriptionSlot))
        f(picture);
}

void pictureClearCache(REALobject picture) {
    if (auto f = entry<REALPictureClearCacheFunction>(PictureClearCacheSlot))
        f(picture);
}

void *loadObjectMethod(REALobject object, const char *declaration) {
    auto f = entry<REALLoadObjectMethodFunction>(LoadObjectMethodSlot);
    return f ? f(object, declaration) : nullptr;
}

REALobject pictureGraphics(REALobject picture) {
    auto f = entry<PluginPictureGraphicsGetterFunction>(PictureGraphicsSlot);
    return f ? f(picture) : nullptr;
}

REALobject newPicture(int32_t width, int32_t height, int32_t depth) {
    auto f = entry<NewPictureFunction>(NewPictureSlot);
    return f ? f(width, height, depth) : nullptr;
}

REALobject newMemoryBlock(int32_t size) {
    auto f = entry<NewMemoryBlockFunction>(NewMemoryBlockSlot);
    return f ? f(size) : nullptr;
}

void *memoryBlockPointer(REALobject block) {
    auto f = entry<MemoryBlockGetPtrFunction>(MemoryBlockGetPtrSlot);
    return f ? f(block) : nullptr;
}

int64_t memoryBlockSize(REALobject block) {
    auto f = entry<MemoryBlockGetSizeFunction>(MemoryBlockGetSizeSlot);
    if (!f)
        return -1;
    // A negative size is no size a block can have: nothing of it may be read.
    const int32_t size = f(block);
    return size < 0 ? 0 : size;
}

}  // namespace zqm::runtime
