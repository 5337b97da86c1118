// The entry points the runtime offers plug-ins, and the resolver that hands them out by name.
#include "framework/folderitem.h"
#include "framework/graphics.h"
#include "framework/memoryblock.h"
#include "framework/picture.h"
#include "framework/pluginhost.h"

#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace framework {

void registerPluginClass(REALclassDefinition *definition);

namespace {

// What a plug-in sees of a locked picture: a row-table bitmap record at its published byte
// offsets and the table of row addresses it points to. Made at the first lock, dropped at the
// last unlock.
struct PictureLock {
    std::vector<unsigned char> record = std::vector<unsigned char>(REALRowTableRecordSize, 0);
    std::vector<uint32_t *> rows;
    int locks = 0;
};

std::map<Picture *, std::unique_ptr<PictureLock>> &pictureLocks() {
    static auto *locks = new std::map<Picture *, std::unique_ptr<PictureLock>>;
    return *locks;
}

template <class T>
void put(std::vector<unsigned char> &record, size_t offset, T value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

PictureLock &lock(Picture &picture) {
    std::unique_ptr<PictureLock> &entry = pictureLocks()[&picture];
    if (!entry) {
        entry = std::make_unique<PictureLock>();
        for (int32_t y = 0; y < picture.Height(); ++y)
            entry->rows.push_back(picture.row(y));
        put(entry->record, REALRowTableWidthOffset, picture.Width());
        put(entry->record, REALRowTableHeightOffset, picture.Height());
        put(entry->record, REALRowTableValidOffset, int32_t(1));
        put(entry->record, REALRowTableRowsOffset, entry->rows.data());
    }
    ++entry->locks;
    return *entry;
}

Picture *pictureOf(REALobject object) { return dynamic_cast<Picture *>(objectOf(object)); }

bool describe(REALobject object, REALpictureDescription *description) {
    Picture *picture = pictureOf(object);
    if (!picture || !description)
        return false;
    PictureLock &l = lock(*picture);
    *description = {REALPictureDescriptionRowTable, l.record.data(), picture->Width(),
                    picture->Height(), 0};
    return true;
}

constexpr std::string_view drawPictureDeclaration =
    "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, h as Integer, "
    "sx as Integer = 0, sy as Integer = 0, sw as Integer = -10000, sh as Integer = -10000)";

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

int32_t lockPictureDescription(REALobject picture, REALpictureDescription *description) {
    return describe(picture, description) ? 1 : 0;
}

// Our pictures are row-table bitmaps and can be described in no other type.
int32_t REALLockPictureDescription(REALobject picture, REALpictureDescription *description,
                                   int32_t type) {
    if (type != REALPictureDescriptionRowTable)
        return 0;
    return describe(picture, description) ? 1 : 0;
}

void unlockPictureDescription(REALobject object) {
    Picture *picture = pictureOf(object);
    const auto it = pictureLocks().find(picture);
    if (it != pictureLocks().end() && --it->second->locks == 0)
        pictureLocks().erase(it);
}

// Canvases draw straight from a picture's pixels, so nothing is cached that could be stale.
void REALPictureClearCache(REALobject) {}

REALobject newPicture(int32_t width, int32_t height, int32_t depth) {
    return asREALobject(Picture::New(width, height, depth).detach());
}

REALobject pluginPictureGraphicsGetter(REALobject object) {
    Picture *picture = pictureOf(object);
    return picture ? asREALobject(picture->Graphics().detach()) : nullptr;
}

void graphicsDrawPicture(REALobject graphics, REALobject image, int32_t x, int32_t y, int32_t w,
                         int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    auto *g = dynamic_cast<Graphics *>(objectOf(graphics));
    Picture *picture = pictureOf(image);
    if (g && picture)
        g->DrawPicture(Ref<Picture>(picture), x, y, w, h, sx, sy, sw, sh);
}

void *REALLoadObjectMethod(REALobject object, const char *declaration) {
    if (declaration && dynamic_cast<Graphics *>(objectOf(object)) &&
        drawPictureDeclaration == declaration)
        return reinterpret_cast<void *>(graphicsDrawPicture);
    return nullptr;
}

// A file's path as the system's bytes, valid while the FolderItem lives.
const char *folderItemGetNativePath(REALobject object) {
    auto *file = dynamic_cast<FolderItem *>(objectOf(object));
    return file ? file->NativePath().c_str() : nullptr;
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
    {"lockPictureDescription", reinterpret_cast<void *>(lockPictureDescription)},
    {"REALLockPictureDescription", reinterpret_cast<void *>(REALLockPictureDescription)},
    {"unlockPictureDescription", reinterpret_cast<void *>(unlockPictureDescription)},
    {"REALPictureClearCache", reinterpret_cast<void *>(REALPictureClearCache)},
    {"newPicture", reinterpret_cast<void *>(newPicture)},
    {"pluginPictureGraphicsGetter", reinterpret_cast<void *>(pluginPictureGraphicsGetter)},
    {"REALLoadObjectMethod", reinterpret_cast<void *>(REALLoadObjectMethod)},
    {"folderItemGetNativePath", reinterpret_cast<void *>(folderItemGetNativePath)},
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
