// The fake runtime's objects and its entry points. Objects live until the runtime goes, so that
// a test can look at what the plug-in left behind; one used after its last reference fails the test.
#include "fakeruntime.h"

#include "entrypoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace plugintest {
namespace {

// The runtime last constructed; the entry points are plain functions with no context, so each
// reaches its runtime through rt().
FakeRuntime *current = nullptr;

FakeRuntime &rt() { return *current; }

// ---- pictures ----

void bytesOfArgb(uint32_t argb, unsigned char *a, unsigned char *r, unsigned char *g, unsigned char *b) {
    *a = static_cast<unsigned char>(argb >> 24);
    *r = static_cast<unsigned char>(argb >> 16);
    *g = static_cast<unsigned char>(argb >> 8);
    *b = static_cast<unsigned char>(argb);
}

// Starts from a zeroed description. Type 10 gives the bitmap's record, type 4 the world, and any
// other type only the described size with no data.
void describe(const FakePicture &picture, int32_t type, PictureDescription *description) {
    *description = {};
    description->type = type;
    description->width = picture.width;
    description->height = picture.height;
    if (type == PictureDescriptionRowTable) {
        // bitmapTypeWord lets a test make a granted type-10 description claim another type.
        description->type = picture.bitmapTypeWord;
        description->data = picture.record.empty() ? nullptr : const_cast<unsigned char *>(picture.record.data());
    } else if (type == PictureDescriptionGWorld) {
        description->data = picture.world;
    } else {
        description->width = picture.describedWidth;
        description->height = picture.describedHeight;
    }
}

// Null for an object of another kind; objectOf has already failed the test for one the runtime
// never made.
FakePicture *pictureOf(RuntimeObject object) {
    return static_cast<FakePicture *>(rt().objectOf(object, FakeObject::Kind::Picture));
}

// ---- entry points ----

void RegisterPluginVersion(int32_t version) { rt().calls.push_back("RegisterPluginVersion " + std::to_string(version)); }

double GetRuntimeVersion() {
    rt().calls.push_back("GetRuntimeVersion");
    return rt().version;
}

void PluginRegisterClass(ClassDefinition *definition) {
    rt().calls.push_back(std::string("PluginRegisterClass ") + definition->name);
    // The flags are copied now, so later writes into the plug-in's definition do not change what
    // the test reads back.
    FakeRuntime::Registration registration{definition, definition->dataSize, definition->flags, {}};
    for (int32_t i = 0; i < definition->propertyCount; ++i)
        registration.memberFlags.push_back(definition->properties[i].flags);
    for (int32_t i = 0; i < definition->methodCount; ++i)
        registration.memberFlags.push_back(definition->methods[i].flags);
    rt().registrations.push_back(registration);
    // Tells the plug-in where its data starts in every instance newInstance makes.
    definition->dataOffset = FakeRuntime::instanceDataOffset();
}

void LockObject(RuntimeObject object) {
    rt().calls.push_back("LockObject");
    // objectOf answers null, and fails the test, for an object the runtime never made, so no count
    // changes then.
    if (FakeObject *o = rt().objectOf(object))
        ++o->references;
}

void UnlockObject(RuntimeObject object) {
    rt().calls.push_back("UnlockObject");
    if (FakeObject *o = rt().objectOf(object))
        --o->references;
}

int32_t LockPictureDescription(RuntimeObject object, PictureDescription *description) {
    rt().calls.push_back("lockPictureDescription");
    FakePicture *picture = pictureOf(object);
    if (!picture)
        return 0;
    // Each lock is counted, whatever type is described, and expectBalanced wants every one undone.
    ++picture->descriptionLocks;
    describe(*picture, picture->nativeType, description);
    return 1;
}

int32_t LockPictureDescriptionOfType(RuntimeObject object, PictureDescription *description, int32_t type) {
    rt().calls.push_back("LockPictureDescriptionOfType " + std::to_string(type));
    FakePicture *picture = pictureOf(object);
    // Types outside grantedTypes are refused with refusalAnswer, which a test can set to something
    // other than 0.
    if (!picture || !picture->grantedTypes.count(type))
        return rt().refusalAnswer;
    ++picture->descriptionLocks;
    describe(*picture, type, description);
    // Only the low byte says "granted".
    return 0x101;
}

void UnlockPictureDescription(RuntimeObject object) {
    rt().calls.push_back("unlockPictureDescription");
    if (FakePicture *picture = pictureOf(object)) {
        --picture->descriptionLocks;
        // Below zero means more unlocks than locks.
        EXPECT_GE(picture->descriptionLocks, 0) << "a description unlocked that was not locked";
    }
}

void PictureClearCache(RuntimeObject object) {
    rt().calls.push_back("PictureClearCache");
    if (FakePicture *picture = pictureOf(object))
        ++picture->cacheClears;
}

void drawPicture(RuntimeObject graphics, RuntimeObject image, int32_t x, int32_t y, int32_t w, int32_t h,
                 int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    rt().calls.push_back("DrawPicture");
    // The call is recorded before any check, so even an unknown graphics or image shows up in
    // draws.
    rt().draws.push_back({graphics, image, x, y, w, h, sx, sy, sw, sh});
    auto *g = static_cast<FakeGraphics *>(rt().objectOf(graphics, FakeObject::Kind::Graphics));
    FakePicture *source = pictureOf(image);
    if (!g || !source)
        return;
    // Copies w x h pixels from (sx, sy) to (x, y), clipped to the source only; sw and sh are
    // recorded but nothing is scaled. A source 4 wide with sx 3 and w 5 copies one column.
    for (int32_t row = 0; row < std::min(h, source->height - sy); ++row)
        for (int32_t column = 0; column < std::min(w, source->width - sx); ++column)
            g->target->setPixel(x + column, y + row, source->pixel(sx + column, sy + row));
}

void *LoadObjectMethod(RuntimeObject object, const char *declaration) {
    rt().calls.push_back(std::string("LoadObjectMethod ") + declaration);
    const bool isGraphics = rt().objectOf(object, FakeObject::Kind::Graphics) != nullptr;
    // Only a graphics object, only while offersDrawPicture holds, and only for the exact
    // DrawPictureDeclaration text; anything else answers null.
    if (isGraphics && rt().offersDrawPicture && std::strcmp(declaration, DrawPictureDeclaration) == 0)
        return reinterpret_cast<void *>(&drawPicture);
    return nullptr;
}

RuntimeObject PluginPictureGraphicsGetter(RuntimeObject object) {
    rt().calls.push_back("pluginPictureGraphicsGetter");
    FakePicture *picture = pictureOf(object);
    if (!picture || !rt().offersGraphics)
        return nullptr;
    FakeGraphics *graphics = rt().makeGraphics(picture);
    // The creator's one reference passes to the plug-in, so the plug-in must unlock the graphics
    // for expectBalanced to pass.
    graphics->expectedReferences = 0;
    return asObject(graphics);
}

RuntimeObject NewPicture(int32_t width, int32_t height, int32_t depth) {
    rt().calls.push_back("newPicture " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                         std::to_string(depth));
    if (width < 1 || height < 1)
        return nullptr;
    // Widened after the call is recorded, so calls show the asked width while the picture is
    // wider.
    width += rt().newPicturesWiderBy;
    // Every new picture starts with 0xFFFFFFFF in each pixel.
    const std::vector<uint32_t> white(static_cast<size_t>(width) * height, 0xFFFFFFFFu);
    FakePicture *picture = nullptr;
    switch (rt().newPictures) {
    case FakeRuntime::NewPictures::Bitmap:
        picture = rt().bitmapPicture(width, height, white);
        break;
    case FakeRuntime::NewPictures::GWorld32:
        picture = rt().worldPicture(width, height, 32, white);
        break;
    case FakeRuntime::NewPictures::GWorld24:
        picture = rt().worldPicture(width, height, 24, white);
        break;
    case FakeRuntime::NewPictures::Opaque:
        picture = rt().opaquePicture(width, height, white);
        break;
    case FakeRuntime::NewPictures::GWorld32AndBitmap:
        // Both types are granted; addWorld runs last, so the world becomes native.
        picture = rt().bitmapPicture(width, height, white);
        picture->addWorld(32, white);
        break;
    }
    // As with graphics, the plug-in owns the one reference; a test that gets the picture back
    // calls received to expect it kept.
    picture->expectedReferences = 0;
    rt().newPicturesMade.push_back(picture);
    return asObject(picture);
}

RuntimeObject NewMemoryBlock(int32_t size) {
    rt().calls.push_back("newMemoryBlock " + std::to_string(size));
    // Zero is allowed and gives an empty block.
    if (size < 0)
        return nullptr;
    // Not zero-filled, so that a byte the plug-in never wrote shows.
    FakeMemoryBlock *block = rt().makeMemoryBlock(std::vector<uint8_t>(static_cast<size_t>(size), 0xEE));
    block->expectedReferences = 0;
    block->addressless = rt().newBlocksAddressless;
    return asObject(block);
}

void *MemoryBlockGetPtr(RuntimeObject object) {
    rt().calls.push_back("memoryBlockGetPtr");
    auto *block = static_cast<FakeMemoryBlock *>(rt().objectOf(object, FakeObject::Kind::MemoryBlock));
    // Null both for an object that is not a block and for an addressless block.
    return block && !block->addressless ? block->bytes.data() : nullptr;
}

int32_t MemoryBlockGetSize(RuntimeObject object) {
    rt().calls.push_back("memoryBlockGetSize");
    auto *block = static_cast<FakeMemoryBlock *>(rt().objectOf(object, FakeObject::Kind::MemoryBlock));
    // 0 for any object that is not a memory block.
    return block ? static_cast<int32_t>(block->bytes.size()) : 0;
}

// The tests' runtime makes no files.
const char *FolderItemGetNativePath(RuntimeObject) {
    rt().calls.push_back("folderItemGetNativePath");
    return nullptr;
}

void *resolve(const char *name) {
    // Every name is recorded, refused ones too, so timesResolved counts attempts.
    rt().resolved.push_back(name);
    return rt().entryPoint(name);
}

}  // namespace

// ---- FakePicture ----

void FakePicture::addBitmap(const std::vector<uint32_t> &argb) {
    // The bitmap becomes the native kind and type 10 is granted.
    nativeType = PictureDescriptionRowTable;
    grantedTypes.insert(PictureDescriptionRowTable);
    // At least one element, so data() points somewhere even for an empty picture.
    bitmapPixels.assign(std::max<size_t>(argb.size(), 1), 0);
    rowTable.resize(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        // Row y lies height-1-y rows into memory: with height 3, row 0 starts at 2*width and row 2
        // at 0.
        rowTable[y] = bitmapPixels.data() + static_cast<size_t>(height - 1 - y) * width;
        std::copy_n(argb.begin() + static_cast<ptrdiff_t>(y) * width, width, rowTable[y]);
    }
    // A zeroed byte record with the width, the height, a valid flag of 1 and the row table's
    // address written at their offsets.
    record.assign(RowTableRecordSize, 0);
    setRecordWord(RowTableWidthOffset, width);
    setRecordWord(RowTableHeightOffset, height);
    setRecordWord(RowTableValidOffset, 1);
    setRecordRowTable(rowTable.data());
}

void FakePicture::addWorld(int16_t depth, const std::vector<uint32_t> &argb, int32_t padding) {
    // The world becomes native even over a bitmap added before.
    nativeType = PictureDescriptionGWorld;
    grantedTypes.insert(PictureDescriptionGWorld);
    // Padding is made by allocating a wider world and keeping this picture's width.
    world = NewOffscreenWorld(width + padding, height, depth);
    world->width = width;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            setWorldPixel(x, y, argb[static_cast<size_t>(y) * width + x]);
}

// memcpy writes the word whatever the offset's alignment in the byte record.
void FakePicture::setRecordWord(size_t offset, int32_t value) { std::memcpy(record.data() + offset, &value, sizeof value); }

void FakePicture::setRecordRowTable(const void *table) {
    // Copies the pointer's own bits, not what it points to.
    std::memcpy(record.data() + RowTableRowsOffset, &table, sizeof table);
}

uint32_t FakePicture::worldPixel(int32_t x, int32_t y) const {
    const PixMapHandle map = world->pixMap;
    // The byte address is base + y*rowBytes + x*bytes per pixel, and rowBytes includes any
    // padding; at depth 32, pixel (2, 1) lies rowBytes + 8 bytes in.
    const auto *p = reinterpret_cast<const unsigned char *>(map->baseAddr) +
                    static_cast<ptrdiff_t>(y) * map->rowBytes + static_cast<ptrdiff_t>(x) * (map->pixelSize / 8);
    if (map->pixelSize == 32)
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    if (map->pixelSize == 24)
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    // Any other depth answers its single byte.
    return p[0];
}

void FakePicture::setWorldPixel(int32_t x, int32_t y, uint32_t argb) {
    const PixMapHandle map = world->pixMap;
    auto *p = reinterpret_cast<unsigned char *>(map->baseAddr) + static_cast<ptrdiff_t>(y) * map->rowBytes +
              static_cast<ptrdiff_t>(x) * (map->pixelSize / 8);
    unsigned char a, r, g, b;
    bytesOfArgb(argb, &a, &r, &g, &b);
    // At depth 24 alpha is dropped; other depths keep only blue.
    if (map->pixelSize == 32)
        p[0] = a, p[1] = r, p[2] = g, p[3] = b;
    else if (map->pixelSize == 24)
        p[0] = r, p[1] = g, p[2] = b;
    else
        p[0] = b;
}

uint32_t FakePicture::pixel(int32_t x, int32_t y) const {
    // The native kind picks the store; opaque pixels are row-major, width per row.
    if (nativeType == PictureDescriptionRowTable)
        return bitmapPixel(x, y);
    if (nativeType == PictureDescriptionGWorld)
        return worldPixel(x, y);
    return opaquePixels[static_cast<size_t>(y) * width + x];
}

void FakePicture::setPixel(int32_t x, int32_t y, uint32_t argb) {
    if (nativeType == PictureDescriptionRowTable)
        rowTable[y][x] = argb;
    else if (nativeType == PictureDescriptionGWorld)
        setWorldPixel(x, y, argb);
    else
        opaquePixels[static_cast<size_t>(y) * width + x] = argb;
}

// ---- FakeRuntime ----

FakeRuntime::FakeRuntime() { current = this; }

FakeRuntime::~FakeRuntime() {
    // Clears current only when this runtime is still current, so destroying an older runtime
    // leaves a newer one reachable.
    if (current == this)
        current = nullptr;
}

EntryPointResolver FakeRuntime::resolver() { return resolve; }

void *FakeRuntime::entryPoint(const std::string &name) {
    static const pluginapi::Offer entryPoints[] = PLUGINAPI_RUNTIME_TABLE;
    // A refused name answers null even when the table holds it; an unknown one answers null as
    // well.
    if (refused_.count(name))
        return nullptr;
    for (const pluginapi::Offer &e : entryPoints)
        if (e.name == name)
            return e.address;
    return nullptr;
}

int FakeRuntime::timesResolved(const std::string &name) const {
    // Counts exact matches of the name, refused ones included.
    return static_cast<int>(std::count(resolved.begin(), resolved.end(), name));
}

int FakeRuntime::timesCalled(const std::string &call) const {
    // Entries carry their arguments, so the whole text must match: newPicture 2x2x32, not
    // newPicture.
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

const ClassDefinition *FakeRuntime::registeredClass(const std::string &name) const {
    for (const Registration &registration : registrations)
        if (registration.definition->name == name)
            return registration.definition;
    return nullptr;
}

// Rounds FakeInstance's size up to a multiple of 16; were it 40 bytes, (40 + 15) / 16 * 16 gives
// 48.
int32_t FakeRuntime::instanceDataOffset() { return (sizeof(FakeInstance) + 15) / 16 * 16; }

void FakeRuntime::Destroyer::operator()(FakeObject *object) const {
    // Pairs with adopt's aligned operator new: the destructor runs by hand, then the memory is
    // freed with the same alignment.
    object->~FakeObject();
    ::operator delete(object, std::align_val_t{16});
}

template <typename T, typename... Args>
T *FakeRuntime::adopt(size_t bytes, Args &&...args) {
    // bytes may exceed sizeof(T) to leave room for an instance's trailing data; 0 means the object
    // alone.
    const size_t size = std::max(bytes, sizeof(T));
    void *memory = ::operator new(size, std::align_val_t{16});
    // Fresh memory is not zero: the plug-in may rely on nothing of an object it did not write.
    std::memset(memory, 0xA5, size);
    T *object = new (memory) T(std::forward<Args>(args)...);
    // objects_ owns every object until the runtime goes; live_ is the set objectOf checks pointers
    // against.
    objects_.emplace_back(object);
    live_.insert(object);
    return object;
}

RuntimeObject FakeRuntime::newInstance(const ClassDefinition &definition) {
    // The plug-in's dataSize bytes follow at instanceDataOffset and start filled with 0xA5.
    FakeInstance *instance = adopt<FakeInstance>(static_cast<size_t>(instanceDataOffset()) + definition.dataSize, definition);
    // The constructor runs once the object is in live_, so entry points it calls with this object
    // find it.
    if (definition.constructor)
        definition.constructor(asObject(instance));
    return asObject(instance);
}

FakePicture *FakeRuntime::makePicture(int32_t w, int32_t h) { return adopt<FakePicture>(0, w, h); }

FakeMemoryBlock *FakeRuntime::makeMemoryBlock(std::vector<uint8_t> bytes) {
    return adopt<FakeMemoryBlock>(0, std::move(bytes));
}

FakeGraphics *FakeRuntime::makeGraphics(FakePicture *target) { return adopt<FakeGraphics>(0, target); }

FakePicture *FakeRuntime::bitmapPicture(int32_t w, int32_t h, const std::vector<uint32_t> &argb) {
    FakePicture *picture = makePicture(w, h);
    picture->addBitmap(argb);
    return picture;
}

FakePicture *FakeRuntime::worldPicture(int32_t w, int32_t h, int16_t depth, const std::vector<uint32_t> &argb,
                                       int32_t padding) {
    FakePicture *picture = makePicture(w, h);
    picture->addWorld(depth, argb, padding);
    return picture;
}

FakePicture *FakeRuntime::opaquePicture(int32_t w, int32_t h, const std::vector<uint32_t> &argb,
                                        std::set<int32_t> types) {
    FakePicture *picture = makePicture(w, h);
    picture->opaquePixels = argb;
    picture->grantedTypes = std::move(types);
    return picture;
}

FakeMemoryBlock *FakeRuntime::memoryBlock(std::vector<uint8_t> bytes) { return makeMemoryBlock(std::move(bytes)); }

FakeObject *FakeRuntime::received(RuntimeObject object) {
    FakeObject *o = objectOf(object);
    // The test takes over the one reference the plug-in returned.
    if (o)
        o->expectedReferences = 1;
    return o;
}

FakeObject *FakeRuntime::objectOf(RuntimeObject object) const {
    auto *o = static_cast<FakeObject *>(object);
    // A null object fails the same way.
    if (!object || !live_.count(o)) {
        ADD_FAILURE() << "an object the runtime never made: " << object;
        return nullptr;
    }
    // Objects are never freed before the runtime, so the pointer is still valid; a zero count only
    // fails the test, and the object is still returned.
    EXPECT_GT(o->references, 0) << "an object used after its last reference";
    return o;
}

FakeObject *FakeRuntime::objectOf(RuntimeObject object, FakeObject::Kind kind) const {
    FakeObject *o = objectOf(object);
    // A wrong kind answers null with no further failure.
    return o && o->kind == kind ? o : nullptr;
}

void FakeRuntime::expectBalanced() const {
    for (const auto &object : objects_) {
        // Every object is checked, whether the test or the plug-in caused it to be made.
        EXPECT_EQ(object->references, object->expectedReferences) << "references of object " << object.get();
        if (object->kind != FakeObject::Kind::Picture)
            continue;
        const auto *picture = static_cast<const FakePicture *>(object.get());
        EXPECT_EQ(picture->descriptionLocks, 0) << "descriptions still locked of picture " << picture;
        // Only a picture with a world and a pixmap has a pixel lock count to check.
        if (picture->world && picture->world->pixMap) {
            EXPECT_EQ(picture->world->pixMap->lockCount, 0) << "pixels still locked of picture " << picture;
        }
    }
}

}  // namespace plugintest
