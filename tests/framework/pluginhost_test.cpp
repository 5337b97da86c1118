// The plug-in host: loading a folder of plug-ins, objects of a plug-in class, field properties,
// members by declaration, and what it does with files that are no plug-ins.
#include "tempfolder.h"

#include "framework/graphics.h"
#include "framework/memoryblock.h"
#include "framework/pluginhost.h"
#include "pictureaccess.h"
#include "picturelock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

namespace framework {
namespace {

// One folder with the test plug-in, a library without an entry and a file that is no library.
class PluginFolder : public ::testing::Test {
protected:
    // The suite's setup runs once for all PluginFolder tests; the folder is a function-local
    // static, so it and the copied files last for the whole process instead of going when setup
    // returns.
    static void SetUpTestSuite() {
        static kelvarotest::TempFolder folder;
        const std::string fixtures = KELVARO_TEST_PLUGINS_DIR;
        std::filesystem::copy_file(fixtures + "/kelvaro_testplugin.so", folder / "a_good.so");
        std::filesystem::copy_file(fixtures + "/kelvaro_noentry.so", folder / "b_noentry.so");
        kelvarotest::writeFile(folder / "c_broken.so", "not a library");
        // Only the three .so files appear in the report test's expectations, which require exactly
        // two reports, so this file produces none.
        kelvarotest::writeFile(folder / "readme.txt", "not even a candidate");
        RuntimeInitExternalClasses(folder.path());
        // The report count of 2 checked below shows that loading the same folder again adds no
        // reports.
        RuntimeInitExternalClasses(folder.path());  // a second load changes nothing
        path = folder.path();
    }
    static inline std::string path;
};

TEST_F(PluginFolder, goodPluginRegistersItsClassAndTheOthersAreReported) {
    ASSERT_TRUE(findPluginClass("TestThing"));
    // The class's instance data must start on a 16-byte boundary.
    EXPECT_EQ(findPluginClass("TestThing")->definition().dataOffset % 16, 0);
    const auto &reports = pluginLoadReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("b_noentry.so has no PluginMain"), std::string::npos);
    EXPECT_NE(reports[1].find("c_broken.so could not be loaded"), std::string::npos);
    EXPECT_FALSE(findPluginClass("NoSuchClass"));
}

// A fresh object reports one more destruction than before the reset, so the count is shared by all
// TestThing objects, not kept in each one's data.
TEST_F(PluginFolder, objectsGetZeroedDataTheirConstructorAndDestructor) {
    using Destructions = int32_t (*)(RuntimeObject);
    auto destructions = reinterpret_cast<Destructions>(
        RuntimeLoadPluginMember("TestThing", "Destructions as integer"));
    ASSERT_TRUE(destructions);
    Ref<PluginObject> thing = newPluginObject("TestThing");
    ASSERT_TRUE(thing);
    const int32_t before = destructions(thing->asRuntimeObject());
    const auto *data = static_cast<const int32_t *>(thing->instanceData());
    EXPECT_EQ(data[1], 0);  // zero-filled
    EXPECT_EQ(data[2], 1);  // the constructor ran
    thing.reset();
    Ref<PluginObject> other = newPluginObject("TestThing");
    EXPECT_EQ(destructions(other->asRuntimeObject()), before + 1);
}

// The property is read and written at its place in the instance data: setting -3 shows in the
// first int32; an undeclared name raises ProgrammingError.
TEST_F(PluginFolder, fieldPropertyIsReadAndWrittenAtItsPosition) {
    Ref<PluginObject> thing = newPluginObject("TestThing");
    EXPECT_EQ(thing->int32Property("Count"), 7);
    thing->setInt32Property("Count", -3);
    EXPECT_EQ(static_cast<const int32_t *>(thing->instanceData())[0], -3);
    EXPECT_THROW(thing->int32Property("Missing"), ProgrammingError);
}

TEST_F(PluginFolder, membersAreFoundByDeclarationWithSetSuffixForSetters) {
    using Getter = int32_t (*)(RuntimeObject, int32_t);
    using Setter = void (*)(RuntimeObject, int32_t, int32_t);
    auto get = reinterpret_cast<Getter>(
        RuntimeLoadPluginMember("TestThing", "Value(add as integer) as integer"));
    auto set = reinterpret_cast<Setter>(
        RuntimeLoadPluginMember("TestThing", "Value(add as integer) as integer.Set"));
    ASSERT_TRUE(get && set);
    Ref<PluginObject> thing = newPluginObject("TestThing");
    set(thing->asRuntimeObject(), 2, 12);
    EXPECT_EQ(get(thing->asRuntimeObject(), 2), 12);
    EXPECT_FALSE(RuntimeLoadPluginMember("TestThing", "Value(add as integer)"));
    EXPECT_FALSE(RuntimeLoadPluginMember("TestThing", "Destructions as integer.Set"));
    EXPECT_FALSE(RuntimeLoadPluginMember("Other", "Destructions as integer"));
}

TEST(RuntimeEntryPoints, resolverOffersTheRuntimesServicesByTheirExactNames) {
    for (const std::string name :
         {"RegisterPluginVersion", "GetRuntimeVersion", "PluginRegisterClass", "LockObject",
          "UnlockObject", "lockPictureDescription", "LockPictureDescriptionOfType",
          "unlockPictureDescription", "PictureClearCache", "LoadObjectMethod",
          "pluginPictureGraphicsGetter", "newPicture", "newMemoryBlock", "memoryBlockGetPtr",
          "memoryBlockGetSize", "folderItemGetNativePath"}) {
        // Each listed name must resolve; then the name with a Runtime prefix, an X suffix, or its
        // first letter's case flipped must not.
        EXPECT_TRUE(RuntimeResolveEntryPoint(name.c_str())) << name;
        // A name with a prefix, a suffix or its first letter in the other case is another name.
        std::string otherCase = name;
        // The flip turns lockPictureDescription into LockPictureDescription, which must stay apart
        // from LockPictureDescriptionOfType, and newPicture into NewPicture.
        otherCase[0] = std::isupper(name[0]) ? std::tolower(name[0]) : std::toupper(name[0]);
        for (const std::string &other : {"Runtime" + name, name + "X", otherCase})
            EXPECT_FALSE(RuntimeResolveEntryPoint(other.c_str())) << other;
    }
    EXPECT_FALSE(RuntimeResolveEntryPoint("NoSuchEntry"));
    EXPECT_FALSE(RuntimeResolveEntryPoint(nullptr));
    auto version = reinterpret_cast<GetRuntimeVersionFunction>(
        RuntimeResolveEntryPoint("GetRuntimeVersion"));
    // The version is a number, and it must be at least 2012.0.
    EXPECT_GE(version(), 2012.0);
}

// A new block arrives zero-filled, with one count held for the plug-in, which UnlockObject gives
// back; a negative size gives no block, and the pointer of nil is null.
TEST(RuntimeEntryPoints, memoryBlocksComeWithOneReferenceForThePlugin) {
    auto newBlock = reinterpret_cast<NewMemoryBlockFunction>(RuntimeResolveEntryPoint("newMemoryBlock"));
    auto pointer = reinterpret_cast<MemoryBlockGetPtrFunction>(RuntimeResolveEntryPoint("memoryBlockGetPtr"));
    auto size = reinterpret_cast<MemoryBlockGetSizeFunction>(RuntimeResolveEntryPoint("memoryBlockGetSize"));
    auto unlock = reinterpret_cast<UnlockObjectFunction>(RuntimeResolveEntryPoint("UnlockObject"));
    RuntimeObject block = newBlock(12);
    ASSERT_TRUE(block);
    EXPECT_EQ(size(block), 12);
    EXPECT_EQ(static_cast<uint8_t *>(pointer(block))[11], 0);
    EXPECT_EQ(objectOf(block)->referenceCount(), 1);
    unlock(block);
    EXPECT_FALSE(newBlock(-1));
    EXPECT_FALSE(pointer(nullptr));
}

}  // namespace
}  // namespace framework

namespace framework {
namespace {

// Looks the name up with the resolver and casts the result to the function type F; an unknown name
// gives null.
template <class F>
F entry(const char *name) {
    return reinterpret_cast<F>(RuntimeResolveEntryPoint(name));
}

template <class T>
T readAt(const void *record, size_t offset) {
    // memcpy reads a field at any byte offset of the record without assuming alignment.
    T value;
    std::memcpy(&value, static_cast<const char *>(record) + offset, sizeof value);
    return value;
}

// A locked picture is described as a row table: a record whose int at offset 0 is 0, holding
// width, height, a nonzero valid flag and row pointers into the picture's own pixels.
TEST(RuntimeEntryPoints, picturesAreDescribedAsRowTableBitmaps) {
    Ref<Picture> picture = Picture::New(3, 2, 32);
    picture->row(1)[2] = 0xFF123456;
    PictureDescription d{};
    ASSERT_EQ(entry<LockPictureDescriptionFunction>("lockPictureDescription")(picture.get(), &d), 1);
    EXPECT_EQ(d.type, PictureDescriptionRowTable);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(readAt<int32_t>(d.data, 0), 0);
    EXPECT_EQ(readAt<int32_t>(d.data, RowTableWidthOffset), 3);
    EXPECT_EQ(readAt<int32_t>(d.data, RowTableHeightOffset), 2);
    EXPECT_NE(readAt<int32_t>(d.data, RowTableValidOffset), 0);
    auto rows = readAt<uint32_t **>(d.data, RowTableRowsOffset);
    EXPECT_EQ(rows[1][2], 0xFF123456u);
    rows[0][0] = 0xFF000000;  // a plug-in writes through the table into the picture itself
    EXPECT_EQ(picture->row(0)[0], 0xFF000000u);

    auto lockAs = entry<LockPictureDescriptionOfTypeFunction>("LockPictureDescriptionOfType");
    PictureDescription other{};
    // The low byte of the result is zero for every type except the row table; a second lock while
    // the first is held returns the same record.
    for (int32_t type : {1, 2, 3, PictureDescriptionGWorld})
        EXPECT_EQ(lockAs(picture.get(), &other, type) & 0xFF, 0) << type;
    EXPECT_NE(lockAs(picture.get(), &other, PictureDescriptionRowTable) & 0xFF, 0);
    EXPECT_EQ(other.data, d.data);  // one record while the picture stays locked
    auto unlock = entry<UnlockPictureDescriptionFunction>("unlockPictureDescription");
    // Two unlocks match the two locks above.
    unlock(picture.get());
    unlock(picture.get());
    auto memory = MemoryBlock::New(4);
    // An object that is no picture is not described, and the lock returns 0.
    EXPECT_EQ(entry<LockPictureDescriptionFunction>("lockPictureDescription")(memory.get(), &other), 0);
}

// Two parts of a plug-in may each hold a lock of one picture: the first to let go must leave the
// other's description whole.
TEST(RuntimeEntryPoints, oneUnlockOfAPictureLockedTwiceLeavesTheOtherLockWorking) {
    // Locks are counted: after one of two unlocks, the record stays and is the one the second lock
    // returned, and only the last unlock removes it.
    auto lock = entry<LockPictureDescriptionFunction>("lockPictureDescription");
    auto unlock = entry<UnlockPictureDescriptionFunction>("unlockPictureDescription");
    Ref<Picture> picture = Picture::New(4, 3, 32);
    PictureDescription first{}, second{};
    ASSERT_EQ(lock(picture.get(), &first), 1);
    ASSERT_EQ(lock(picture.get(), &second), 1);
    unlock(picture.get());

    const std::unique_ptr<PictureLock> &held = PictureAccess::pluginLock(*picture);
    ASSERT_TRUE(held) << "the picture's description went with the first unlock";
    EXPECT_EQ(held->record.data(), second.data);
    EXPECT_EQ(readAt<int32_t>(second.data, RowTableWidthOffset), 4);
    EXPECT_EQ(readAt<int32_t>(second.data, RowTableHeightOffset), 3);
    auto rows = readAt<uint32_t **>(second.data, RowTableRowsOffset);
    rows[2][3] = 0xFF00FF00;
    EXPECT_EQ(picture->row(2)[3], 0xFF00FF00u);

    unlock(picture.get());
    EXPECT_FALSE(PictureAccess::pluginLock(*picture)) << "the last unlock kept the description";
}

TEST(RuntimeEntryPoints, aLockNeverReleasedEndsWithItsPicture) {
    auto lock = entry<LockPictureDescriptionFunction>("lockPictureDescription");
    PictureDescription d{};
    // The temporary picture dies at the end of this statement with its lock still held.
    ASSERT_EQ(lock(Picture::New(10, 10, 32).get(), &d), 1);  // and the plug-in never unlocks it
    // The allocator tends to hand the freed picture's address to the next one.
    Ref<Picture> picture = Picture::New(20, 30, 32);
    ASSERT_EQ(lock(picture.get(), &d), 1);
    EXPECT_EQ(d.width, 20);
    EXPECT_EQ(d.height, 30);
    EXPECT_EQ(readAt<int32_t>(d.data, RowTableWidthOffset), 20);
    EXPECT_EQ(readAt<int32_t>(d.data, RowTableHeightOffset), 30);
    auto rows = readAt<uint32_t **>(d.data, RowTableRowsOffset);
    for (int32_t y = 0; y < 30; ++y)
        EXPECT_EQ(rows[y], picture->row(y)) << "row " << y;
    entry<UnlockPictureDescriptionFunction>("unlockPictureDescription")(picture.get());
}

// newPicture returns an object holding one count, which adopt hands to the test's Ref; its
// graphics draw through a method loaded by its full declaration with defaults, and neither a
// shorter declaration nor the picture itself yields the method.
TEST(RuntimeEntryPoints, newPictureAndItsGraphicsDrawThroughTheLoadedMethod) {
    RuntimeObject made = entry<NewPictureFunction>("newPicture")(4, 4, 32);
    ASSERT_TRUE(made);
    Ref<Picture> target = Ref<Picture>::adopt(dynamic_cast<Picture *>(objectOf(made)));
    EXPECT_EQ(target->referenceCount(), 1);
    RuntimeObject graphics = entry<PluginPictureGraphicsGetterFunction>("pluginPictureGraphicsGetter")(made);
    ASSERT_TRUE(graphics);
    const char *declaration =
        "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, h as Integer, "
        "sx as Integer = 0, sy as Integer = 0, sw as Integer = -10000, sh as Integer = -10000)";
    using Draw = void (*)(RuntimeObject, RuntimeObject, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t, int32_t, int32_t);
    auto load = entry<LoadObjectMethodFunction>("LoadObjectMethod");
    auto draw = reinterpret_cast<Draw>(load(graphics, declaration));
    ASSERT_TRUE(draw);
    EXPECT_FALSE(load(graphics, "DrawPicture(Image as Picture)"));
    EXPECT_FALSE(load(made, declaration));
    Ref<Picture> red = Picture::New(2, 2, 32);
    std::fill(red->pixels(), red->pixels() + 4, 0xFFFF0000u);
    // Drawing the 2x2 red picture at (1,1) with size 2x2 from source (0,0,2,2) turns pixel (1,1)
    // red, while (0,0) keeps the white of a new picture.
    draw(graphics, red.get(), 1, 1, 2, 2, 0, 0, 2, 2);
    EXPECT_EQ(target->row(1)[1], 0xFFFF0000u);
    EXPECT_EQ(target->row(0)[0], 0xFFFFFFFFu);
    // UnlockObject gives back the count the graphics getter returned.
    entry<UnlockObjectFunction>("UnlockObject")(graphics);
}

}  // namespace
}  // namespace framework
