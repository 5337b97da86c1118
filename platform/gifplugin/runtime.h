// The GIF plug-in's only way to the runtime: the entry points resolved once when the runtime loads
// it. Only the runtime's main thread calls the plug-in, so they need no lock.
#pragma once

#include "pluginapi.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gifplugin::runtime {

// Resolves every entry point the plug-in uses. False when one that the classes cannot do without
// is missing (class registration, counted references): then nothing may be registered.
bool resolve(EntryPointResolver resolver);

void registerClass(ClassDefinition *definition);
void lockObject(RuntimeObject object);
void unlockObject(RuntimeObject object);

// The bytes of a memory block, valid while the block lives and nobody resizes it. Nullopt for
// nil, for an object that is no memory block, and when the runtime does not tell a block's size.
std::optional<std::span<const uint8_t>> memoryBlockBytes(RuntimeObject block);

// A FolderItem's path as the system's bytes, valid while the FolderItem lives; 0 for another kind
// of object or when the runtime does not offer it.
const char *folderItemPath(RuntimeObject file);

}  // namespace gifplugin::runtime
