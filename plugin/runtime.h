// The plug-in's only way to the runtime: the resolver that REALPluginMain received, and one
// cached slot per entry point, filled on first use. An entry point the runtime does not offer
// does nothing and answers 0 (false, nil); its slot is asked again on the next use.
#pragma once

#include "realplugin.h"

#include <cstdint>

namespace zqm::runtime {

// Keeps the resolver for every later look-up; the slots start empty again.
void setResolver(REALEntryPointResolver resolver);

void registerPluginVersion(int32_t version);
// The runtime's version number, or 0 when it does not tell.
double version();
void registerClass(REALclassDefinition *definition);

void lockObject(REALobject object);
void unlockObject(REALobject object);

// Locks the picture's own description into *description; the answer is the runtime's.
int32_t lockPictureDescription(REALobject picture, REALpictureDescription *description);
// Locks a description of the given type; true when the runtime grants it.
bool lockPictureDescriptionAs(REALobject picture, REALpictureDescription *description, int32_t type);
// Ends the lock of either call above.
void unlockPictureDescription(REALobject picture);
// Tells the runtime that the picture's pixels were changed directly.
void pictureClearCache(REALobject picture);

// The object's method of that declaration, or 0.
void *loadObjectMethod(REALobject object, const char *declaration);
// The picture's Graphics object with one reference for the caller, or nil.
REALobject pictureGraphics(REALobject picture);
// A new picture, or memory block, with one reference for the caller, or nil.
REALobject newPicture(int32_t width, int32_t height, int32_t depth);
REALobject newMemoryBlock(int32_t size);
// The address of the block's bytes, or 0.
void *memoryBlockPointer(REALobject block);
// The block's size in bytes, or -1 when the runtime does not tell.
int64_t memoryBlockSize(REALobject block);

}  // namespace zqm::runtime
