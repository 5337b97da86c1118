// Object-valued members hold counted references: one taken when an object is stored, dropped when
// it is replaced and when the holder goes, so an object lives exactly as long as someone holds it.
#include "gifobjects.h"

#include <gtest/gtest.h>

#include <ostream>

namespace gifplugintest {
namespace {

// The count is read from the runtime's object and includes the caller's own Ref, so an object no
// one else holds reads 1.
int32_t countOf(const Ref<Object> &object) {
    return framework::objectOf(raw(object))->referenceCount();
}

Ref<Object> memoryBlock() { return MemoryBlock::New(4); }
Ref<Object> screen() { return newObject("GifScreenZQM"); }
Ref<Object> block() { return newObject("GifBlockZQM"); }
Ref<Object> extension() { return newObject("GifExtensionZQM"); }
Ref<Object> data() { return newObject("GifDataZQM"); }
Ref<Object> picture() { return newObject("GifPictureZQM"); }
Ref<Object> palette() { return newObject("GifPaletteZQM"); }

// One object-valued member: the class that holds it, the declaration it is bound by and a maker
// for a value of its class.
struct HeldMember {
    const char *name;
    const char *holderClass;
    const char *declaration;
    Ref<Object> (*make)();  // an object of the member's class
};

void PrintTo(const HeldMember &c, std::ostream *out) { *out << c.name; }

std::string caseName(const ::testing::TestParamInfo<HeldMember> &info) { return info.param.name; }

// Set: each call replaces what the member held.
class GifSetterReference : public ::testing::TestWithParam<HeldMember> {
protected:
    // Bound and created anew for each test, so every test starts with a holder that holds nothing.
    ObjectSetter set = member<ObjectSetter>(GetParam().holderClass, GetParam().declaration);
    Ref<PluginObject> holder = newObject(GetParam().holderClass);
};

TEST_P(GifSetterReference, keepsTheObjectAfterTheCallerLetsGoAndDropsItWithTheHolder) {
    const Ref<Object> held = GetParam().make();
    {
        // During the call this copy makes the count 3; once it goes, only held and the holder's
        // reference remain.
        const Ref<Object> caller = held;
        set(holder->asRuntimeObject(), raw(caller));
    }
    // 2 is held's own reference plus the holder's.
    EXPECT_EQ(countOf(held), 2);
    // Destroying the holder must give its reference back.
    holder.reset();
    EXPECT_EQ(countOf(held), 1);
}

TEST_P(GifSetterReference, replacingDropsTheOldObjectAndTheSameObjectStaysHeldOnce) {
    const Ref<Object> first = GetParam().make();
    const Ref<Object> second = GetParam().make();
    set(holder->asRuntimeObject(), raw(first));
    set(holder->asRuntimeObject(), raw(first));
    EXPECT_EQ(countOf(first), 2);
    set(holder->asRuntimeObject(), raw(second));
    EXPECT_EQ(countOf(first), 1);
    EXPECT_EQ(countOf(second), 2);
    set(holder->asRuntimeObject(), nullptr);
    EXPECT_EQ(countOf(second), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Members, GifSetterReference,
    ::testing::Values(HeldMember{"GifScreen", "GIFZQM", "Screen.Set", screen},
                      HeldMember{"BlockExtension", "GifBlockZQM", "Extension.Set", extension},
                      HeldMember{"BlockPicture", "GifBlockZQM", "Picture.Set", picture},
                      HeldMember{"DataMemory", "GifDataZQM", "DataMemory.Set", memoryBlock},
                      HeldMember{"PictureData", "GifPictureZQM", "Data.Set", memoryBlock},
                      HeldMember{"PicturePalette", "GifPictureZQM", "Palette.Set", palette},
                      HeldMember{"ScreenPalette", "GifScreenZQM", "Palette.Set", palette}),
    caseName);

// Add: each call holds one more, in order, until the holder goes.
class GifAddedReference : public ::testing::TestWithParam<HeldMember> {};

TEST_P(GifAddedReference, eachAddHoldsOneUntilTheHolderGoes) {
    const auto add = member<ObjectSetter>(GetParam().holderClass, GetParam().declaration);
    Ref<PluginObject> holder = newObject(GetParam().holderClass);
    const Ref<Object> held = GetParam().make();
    add(holder->asRuntimeObject(), raw(held));
    add(holder->asRuntimeObject(), raw(held));
    // Unlike Set, the same object added twice is held twice: held's own reference plus two adds is
    // 3.
    EXPECT_EQ(countOf(held), 3);
    holder.reset();
    // Both added references go with the holder.
    EXPECT_EQ(countOf(held), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Members, GifAddedReference,
    ::testing::Values(HeldMember{"GifAdd", "GIFZQM", "Add(block as GifBlockZQM)", block},
                      HeldMember{"ExtensionAdd", "GifExtensionZQM", "Add(data as GifDataZQM)",
                                 data}),
    caseName);

// Setting the string drops the memory block the data held, so only the test's own reference is
// left.
TEST(GifDataString, dropsTheMemoryBlockItReplaces) {
    Ref<PluginObject> holder = newObject("GifDataZQM");
    const Ref<Object> block = memoryBlock();
    members().dataMemory(holder->asRuntimeObject(), raw(block));
    members().dataString(holder->asRuntimeObject(), "abc", 3);
    EXPECT_EQ(countOf(block), 1);
}

}  // namespace
}  // namespace gifplugintest
