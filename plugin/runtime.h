// The plug-in's only way to the runtime: the resolver that PluginMain received, and one
// cached slot per entry point, filled on first use. An entry point the runtime does not offer
// does nothing and answers 0 (false, nil); its slot is asked again on the next use.
#pragma once

#include "pluginapi.h"

#include <cstdint>

namespace zqm::runtime {

// Keeps the resolver for every later look-up; the slots start empty again.
void setResolver(EntryPointResolver resolver);

void registerPluginVersion(int32_t version);
// The runtime's version number, or 0 when it does not tell.
double version();
void registerClass(ClassDefinition *definition);

void lockObject(RuntimeObject object);
void unlockObject(RuntimeObject object);

// Locks the picture's own description into *description; the answer is the runtime's.
int32_t lockPictureDescription(RuntimeObject picture, PictureDescription *description);
// Locks a description of the given type; true when the runtime grants it.
bool lockPictureDescriptionAs(RuntimeObject picture, PictureDescription *description, int32_t type);
// Ends the lock of either call above.
void unlockPictureDescription(RuntimeObject picture);
// Tells the runtime that the picture's pixels were changed directly.
void pictureClearCache(RuntimeObject picture);

// The object's method of that declaration, or 0.
void *loadObjectMethod(RuntimeObject object, const char *declaration);
// The picture's Graphics object with one reference for the caller, or nil.
RuntimeObject pictureGraphics(RuntimeObject picture);
// A new picture, or memory block, with one reference for the caller, or nil.
RuntimeObject newPicture(int32_t width, int32_t height, int32_t depth);
RuntimeObject newMemoryBlock(int32_t size);
// The address of the block's bytes, or 0.
void *memoryBlockPointer(RuntimeObject block);
// The block's size in bytes, or -1 when the runtime does not tell.
int64_t memoryBlockSize(RuntimeObject block);

}  // namespace zqm::runtime
