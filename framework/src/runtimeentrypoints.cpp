// The entry points the runtime offers plug-ins, and the resolver that hands them out by name.
#include "framework/folderitem.h"
#include "framework/graphics.h"
#include "framework/memoryblock.h"
#include "framework/picture.h"
#include "framework/pluginhost.h"
#include "pictureaccess.h"
#include "picturelock.h"

#include "entrypoints.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace framework {

void registerPluginClass(ClassDefinition *definition);

namespace {

// memcpy writes the value at any byte offset of the record, with no alignment requirement on that
// offset.
template <class T>
void put(std::vector<unsigned char> &record, size_t offset, T value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

// Builds a picture's row table on its first lock and counts each later lock on the same table.
// rows holds a pointer to each pixel row, and the record stores the width, the height, a valid
// flag and a pointer to those row pointers. rows is not changed after that pointer is stored, so
// the pointer stays valid until the last lock is released.
PictureLock &lock(Picture &picture) {
    std::unique_ptr<PictureLock> &entry = PictureAccess::pluginLock(picture);
    if (!entry) {
        entry = std::make_unique<PictureLock>();
        for (int32_t y = 0; y < picture.Height(); ++y)
            entry->rows.push_back(picture.row(y));
        put(entry->record, RowTableWidthOffset, picture.Width());
        put(entry->record, RowTableHeightOffset, picture.Height());
        put(entry->record, RowTableValidOffset, int32_t(1));
        put(entry->record, RowTableRowsOffset, entry->rows.data());
    }
    ++entry->locks;
    return *entry;
}

Picture *pictureOf(RuntimeObject object) { return dynamic_cast<Picture *>(objectOf(object)); }

// Each successful call takes one lock, so a plug-in must unlock once for every successful call.
bool describe(RuntimeObject object, PictureDescription *description) {
    Picture *picture = pictureOf(object);
    if (!picture || !description)
        return false;
    PictureLock &l = lock(*picture);
    *description = {PictureDescriptionRowTable, l.record.data(), picture->Width(),
                    picture->Height(), 0};
    return true;
}

constexpr std::string_view drawPictureDeclaration =
    "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, h as Integer, "
    "sx as Integer = 0, sy as Integer = 0, sw as Integer = -10000, sh as Integer = -10000)";

extern "C" {

// The plug-in's version number is accepted and ignored.
void RegisterPluginVersion(int32_t) {}

double GetRuntimeVersion() { return RuntimeVersion; }

void PluginRegisterClass(ClassDefinition *definition) { registerPluginClass(definition); }

// A nil object is ignored. Otherwise each LockObject adds one reference that a matching
// UnlockObject removes.
void LockObject(RuntimeObject object) {
    if (object)
        objectOf(object)->retain();
}

void UnlockObject(RuntimeObject object) {
    if (object)
        objectOf(object)->release();
}

RuntimeObject NewMemoryBlock(int32_t size) {
    // detach hands the new block's reference over to the plug-in.
    return asRuntimeObject(MemoryBlock::New(size).detach());
}

// Returns nullptr for an object that is not a MemoryBlock, and MemoryBlockGetSize returns 0 for
// one.
void *MemoryBlockGetPtr(RuntimeObject block) {
    auto *b = dynamic_cast<MemoryBlock *>(objectOf(block));
    return b ? b->data() : nullptr;
}

int32_t MemoryBlockGetSize(RuntimeObject block) {
    auto *b = dynamic_cast<MemoryBlock *>(objectOf(block));
    return b ? b->Size() : 0;
}

int32_t LockPictureDescription(RuntimeObject picture, PictureDescription *description) {
    return describe(picture, description) ? 1 : 0;
}

// Our pictures are row-table bitmaps and can be described in no other type.
int32_t LockPictureDescriptionOfType(RuntimeObject picture, PictureDescription *description,
                                   int32_t type) {
    // Only the row-table type is offered, so any other type answers 0.
    if (type != PictureDescriptionRowTable)
        return 0;
    return describe(picture, description) ? 1 : 0;
}

void UnlockPictureDescription(RuntimeObject object) {
    Picture *picture = pictureOf(object);
    if (!picture)
        return;
    std::unique_ptr<PictureLock> &entry = PictureAccess::pluginLock(*picture);
    // The table is freed when the lock count reaches zero. An unlock with no lock outstanding does
    // nothing.
    if (entry && --entry->locks == 0)
        entry.reset();
}

// Canvases draw straight from a picture's pixels, so nothing is cached that could be stale.
void PictureClearCache(RuntimeObject) {}

RuntimeObject NewPicture(int32_t width, int32_t height, int32_t depth) {
    return asRuntimeObject(Picture::New(width, height, depth).detach());
}

RuntimeObject PluginPictureGraphicsGetter(RuntimeObject object) {
    Picture *picture = pictureOf(object);
    return picture ? asRuntimeObject(picture->Graphics().detach()) : nullptr;
}

// Does nothing unless the graphics object is a Graphics and the image is a Picture.
void graphicsDrawPicture(RuntimeObject graphics, RuntimeObject image, int32_t x, int32_t y, int32_t w,
                         int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    auto *g = dynamic_cast<Graphics *>(objectOf(graphics));
    Picture *picture = pictureOf(image);
    if (g && picture)
        g->DrawPicture(Ref<Picture>(picture), x, y, w, h, sx, sy, sw, sh);
}

// Only DrawPicture on a Graphics can be looked up, and the declaration must match
// drawPictureDeclaration character for character, spaces and defaults included.
void *LoadObjectMethod(RuntimeObject object, const char *declaration) {
    if (declaration && dynamic_cast<Graphics *>(objectOf(object)) &&
        drawPictureDeclaration == declaration)
        return reinterpret_cast<void *>(graphicsDrawPicture);
    return nullptr;
}

// A file's path as the system's bytes, valid while the FolderItem lives.
const char *FolderItemGetNativePath(RuntimeObject object) {
    auto *file = dynamic_cast<FolderItem *>(objectOf(object));
    return file ? file->NativePath().c_str() : nullptr;
}

}  // extern "C"

const pluginapi::Offer entryPoints[] = PLUGINAPI_RUNTIME_TABLE;

}  // namespace

// Searches the entry table in order with a case-sensitive exact match. An unknown name or a null
// name gives nullptr.
extern "C" void *RuntimeResolveEntryPoint(const char *name) {
    if (!name)
        return nullptr;
    for (const pluginapi::Offer &e : entryPoints)
        if (std::strcmp(e.name, name) == 0)
            return e.address;
    return nullptr;
}

}  // namespace framework
