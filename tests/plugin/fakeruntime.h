// A runtime of the tests' own for the palette plug-in. It offers its entry points by name through
// a resolver, records every name asked and every entry point called, and can refuse any name.
// Its objects count references and its pictures count description locks, so that a test can
// check that the plug-in matched every open with its close.
#pragma once

#include "quickdraw/offscreen.h"
#include "pluginapi.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace plugintest {

struct FakeObject {
    enum class Kind { Instance, Picture, MemoryBlock, Graphics };
    explicit FakeObject(Kind k) : kind(k) {}
    virtual ~FakeObject() = default;

    Kind kind;
    int32_t references = 1;          // the creator's
    int32_t expectedReferences = 1;  // what the test expects once the plug-in has returned
};

struct FakeInstance : FakeObject {
    explicit FakeInstance(const ClassDefinition &c) : FakeObject(Kind::Instance), definition(&c) {}
    const ClassDefinition *definition;
};

// A picture keeps its pixels in one or more of three ways: a row-table bitmap (type 10), an
// off-screen world (type 4), or pixels only the runtime can read (what the types 1 to 3 describe,
// and what DrawPicture draws from). nativeType says which one lockPictureDescription describes;
// grantedTypes which ones LockPictureDescriptionOfType grants.
struct FakePicture : FakeObject {
    FakePicture(int32_t w, int32_t h) : FakeObject(Kind::Picture), width(w), height(h),
                                        describedWidth(w), describedHeight(h) {}
    ~FakePicture() override { DisposeOffscreenWorld(world); }

    int32_t width, height;
    int32_t nativeType = 0;
    std::set<int32_t> grantedTypes;
    int32_t bitmapTypeWord = PictureDescriptionRowTable;  // the type a granted type-10 description says

    // The bitmap: rows lie bottom row first in memory, so only the row table gives their order.
    std::vector<uint32_t> bitmapPixels;
    std::vector<uint32_t *> rowTable;
    std::vector<unsigned char> record;
    GWorldPtr world = nullptr;
    std::vector<uint32_t> opaquePixels;
    int32_t describedWidth, describedHeight;  // the size a type 1 to 3 description gives

    int32_t descriptionLocks = 0;
    int32_t cacheClears = 0;

    void addBitmap(const std::vector<uint32_t> &argb);
    // width x height pixels at depth, rows padded by `padding` bytes beyond the stand-in's own.
    void addWorld(int16_t depth, const std::vector<uint32_t> &argb, int32_t padding = 0);
    void setRecordWord(size_t offset, int32_t value);
    void setRecordRowTable(const void *table);

    uint32_t bitmapPixel(int32_t x, int32_t y) const { return rowTable[y][x]; }
    // 0xAARRGGBB from bytes A, R, G, B at depth 32; 0x00RRGGBB from R, G, B at depth 24.
    uint32_t worldPixel(int32_t x, int32_t y) const;
    void setWorldPixel(int32_t x, int32_t y, uint32_t argb);
    // The pixel as the picture's native kind keeps it.
    uint32_t pixel(int32_t x, int32_t y) const;
    void setPixel(int32_t x, int32_t y, uint32_t argb);
};

struct FakeMemoryBlock : FakeObject {
    explicit FakeMemoryBlock(std::vector<uint8_t> b) : FakeObject(Kind::MemoryBlock), bytes(std::move(b)) {}
    std::vector<uint8_t> bytes;
    bool addressless = false;  // memoryBlockGetPtr answers 0
};

struct FakeGraphics : FakeObject {
    explicit FakeGraphics(FakePicture *t) : FakeObject(Kind::Graphics), target(t) {}
    FakePicture *target;
};

struct DrawCall {
    RuntimeObject graphics, image;
    int32_t x, y, w, h, sx, sy, sw, sh;
};

inline const char *const DrawPictureDeclaration =
    "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, h as Integer, "
    "sx as Integer = 0, sy as Integer = 0, sw as Integer = -10000, sh as Integer = -10000)";

class FakeRuntime {
public:
    // What newPicture makes.
    enum class NewPictures { Bitmap, GWorld32, GWorld24, Opaque, GWorld32AndBitmap };

    FakeRuntime();
    ~FakeRuntime();
    FakeRuntime(const FakeRuntime &) = delete;
    FakeRuntime &operator=(const FakeRuntime &) = delete;

    // The resolver of the runtime that was made last.
    static EntryPointResolver resolver();

    void refuse(const std::string &name) { refused_.insert(name); }
    void offer(const std::string &name) { refused_.erase(name); }
    int timesResolved(const std::string &name) const;
    int timesCalled(const std::string &call) const;

    double version = 2012.0;
    NewPictures newPictures = NewPictures::Bitmap;
    bool offersGraphics = true;
    bool offersDrawPicture = true;
    bool newBlocksAddressless = false;
    int32_t newPicturesWiderBy = 0;  // newPicture makes its pictures this much wider than asked  // memoryBlockGetPtr answers 0 for the blocks newMemoryBlock makes
    int32_t refusalAnswer = 0;  // what LockPictureDescriptionOfType answers when it refuses

    std::vector<std::string> resolved;  // every name asked, in order
    std::vector<std::string> calls;     // every entry point called, in order, with its arguments
    std::vector<DrawCall> draws;
    std::vector<FakePicture *> newPicturesMade;

    struct Registration {
        ClassDefinition *definition;
        int32_t dataSize;
        uint32_t classFlags;
        std::vector<uint32_t> memberFlags;  // the properties', then the methods'
    };
    std::vector<Registration> registrations;  // as each record was when handed over
    const ClassDefinition *registeredClass(const std::string &name) const;
    static int32_t instanceDataOffset();

    // Objects the test makes; each carries the test's one reference.
    RuntimeObject newInstance(const ClassDefinition &definition);
    FakePicture *bitmapPicture(int32_t w, int32_t h, const std::vector<uint32_t> &argb);
    FakePicture *worldPicture(int32_t w, int32_t h, int16_t depth, const std::vector<uint32_t> &argb,
                              int32_t padding = 0);
    // A picture described only in the given types out of 1 to 3.
    FakePicture *opaquePicture(int32_t w, int32_t h, const std::vector<uint32_t> &argb,
                               std::set<int32_t> types = {2});
    FakeMemoryBlock *memoryBlock(std::vector<uint8_t> bytes);

    // An object the plug-in returned: the test now owns its one reference.
    FakeObject *received(RuntimeObject object);
    // Every object at its expected count, no description locked, no world's pixels locked.
    void expectBalanced() const;

    // Entry points, for the resolver.
    // The runtime's object behind a RuntimeObject, of any kind or of the one asked (else null).
    FakeObject *objectOf(RuntimeObject object) const;
    FakeObject *objectOf(RuntimeObject object, FakeObject::Kind kind) const;
    void *entryPoint(const std::string &name);
    FakePicture *makePicture(int32_t w, int32_t h);
    FakeMemoryBlock *makeMemoryBlock(std::vector<uint8_t> bytes);
    FakeGraphics *makeGraphics(FakePicture *target);

private:
    struct Destroyer {
        void operator()(FakeObject *object) const;
    };
    template <typename T, typename... Args>
    T *adopt(size_t bytes, Args &&...args);

    std::set<std::string> refused_;
    std::vector<std::unique_ptr<FakeObject, Destroyer>> objects_;
    std::set<const FakeObject *> live_;
};

inline RuntimeObject asObject(FakeObject *object) { return object; }

}  // namespace plugintest
