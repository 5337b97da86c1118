// The entry points the runtime offers plug-ins, and the resolver that hands them out by name.
#include "framework/memoryblock.h"
#include "framework/picture.h"
#include "framework/pluginhost.h"

#include <cstring>
#include <string_view>

namespace framework {

void registerPluginClass(REALclassDefinition *definition);

namespace {

extern "C" {

void RegisterPluginVersion(int32_t) {}

double REALGetRBVersion() { return RuntimeVersion; }

void PluginRegisterClass(REALclassDefinition *definition) { registerPluginClass(definition); }

void REALLockObject(REALobject object) {
    if (object)
        objectOf(object)->retain();
}

void REALUnlockObject(REALobject object) {
    if (object)
        objectOf(object)->release();
}

REALobject newMemoryBlock(int32_t size) {
    return asREALobject(MemoryBlock::New(size).detach());
}

void *memoryBlockGetPtr(REALobject block) {
    auto *b = dynamic_cast<MemoryBlock *>(objectOf(block));
    return b ? b->data() : nullptr;
}

int32_t memoryBlockGetSize(REALobject block) {
    auto *b = dynamic_cast<MemoryBlock *>(objectOf(block));
    return b ? b->Size() : 0;
}

}  // extern "C"

struct EntryPoint {
    std::string_view name;
    void *address;
};

const EntryPoint entryPoints[] = {
    {"RegisterPluginVersion", reinterpret_cast<void *>(RegisterPluginVersion)},
    {"REALGetRBVersion", reinterpret_cast<void *>(REALGetRBVersion)},
    {"PluginRegisterClass", reinterpret_cast<void *>(PluginRegisterClass)},
    {"REALLockObject", reinterpret_cast<void *>(REALLockObject)},
    {"REALUnlockObject", reinterpret_cast<void *>(REALUnlockObject)},
    {"newMemoryBlock", reinterpret_cast<void *>(newMemoryBlock)},
    {"memoryBlockGetPtr", reinterpret_cast<void *>(memoryBlockGetPtr)},
    {"memoryBlockGetSize", reinterpret_cast<void *>(memoryBlockGetSize)},
};

}  // namespace

extern "C" void *RuntimeResolveEntryPoint(const char *name) {
    if (!name)
        return nullptr;
    for (const EntryPoint &e : entryPoints)
        if (e.name == name)
            return e.address;
    return nullptr;
}

}  // namespace framework
