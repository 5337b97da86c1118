// Loading the plug-in: what PluginMain asks of the runtime, in which order, and the class
// record it hands over; entry points resolved on first use and asked again while refused.
#include "pluginharness.h"

#include <cstring>

namespace plugintest {
namespace {

// Found by the test printer next to the parameter types.
using plugintest::operator<<;

// The declarations in the order the class record must list them. Together with the Count property
// they make the 12 members whose flags the version test checks.
const char *const Declarations[] = {
    "Col(i as integer) as color",
    "CountColors as integer",
    "GetIndexOfColor(col as color) as integer",
    "GetNearestIndexOfColor(col as color) as integer",
    "GetNearestIndexOfColor(r as integer, g as integer, b as integer) as integer",
    "GetIndexOfColor(r as integer, g as integer, b as integer) as integer",
    "Transform(Pic as picture) as memoryblock",
    "TransformFastDithering(Pic as picture) as memoryblock",
    "TransformBetterDithering(Pic as picture) as memoryblock",
    "Transform(mem as memoryblock, width as integer, height as integer) as picture",
    "CreatePicturePalette(Pic as picture) as integer",
};

// PluginMain's runtime calls must come in this order, and RegisterPluginVersion must be the first
// name it resolves.
TEST_F(UnstartedPluginTest, RegistersVersionNineFirstThenAsksTheVersionThenRegistersTheClass) {
    plugin.start(FakeRuntime::resolver());
    const std::vector<std::string> expected = {"RegisterPluginVersion 9", "GetRuntimeVersion",
                                               "PluginRegisterClass PaletteCalculatorZQM"};
    EXPECT_EQ(runtime.calls, expected);
    ASSERT_FALSE(runtime.resolved.empty());
    EXPECT_EQ(runtime.resolved.front(), "RegisterPluginVersion");
}

TEST_F(UnstartedPluginTest, HandsOverTheClassRecordAsDeclared) {
    plugin.start(FakeRuntime::resolver());
    const ClassDefinition *d = runtime.registeredClass(ClassName);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->version, 9);
    EXPECT_EQ(d->superName, nullptr);
    EXPECT_EQ(d->dataOffset, FakeRuntime::instanceDataOffset()) << "the record is the one the runtime wrote into";
    EXPECT_NE(d->constructor, nullptr);
    EXPECT_NE(d->destructor, nullptr);
    // The reserved words and the second property and method tables must all be empty.
    for (void *word : d->reserved)
        EXPECT_EQ(word, nullptr);
    EXPECT_EQ(d->properties2, nullptr);
    EXPECT_EQ(d->propertyCount2, 0);
    EXPECT_EQ(d->methods2, nullptr);
    EXPECT_EQ(d->methodCount2, 0);

    // Count has no getter or setter code: the runtime reads and writes it as a field at position 0
    // of the instance data.
    ASSERT_EQ(d->propertyCount, 1);
    const PropertyDefinition &count = d->properties[0];
    EXPECT_EQ(count.group, nullptr);
    EXPECT_STREQ(count.name, "Count");
    EXPECT_STREQ(count.type, "Integer");
    EXPECT_EQ(count.getter, PropertyFieldAccess);
    EXPECT_EQ(count.setter, PropertyFieldAccess);
    EXPECT_EQ(count.fieldPosition, 0);
    for (void *word : count.reserved)
        EXPECT_EQ(word, nullptr);

    // Each method's text and position must match Declarations exactly, and each must carry a
    // function.
    ASSERT_EQ(d->methodCount, static_cast<int32_t>(std::size(Declarations)));
    for (int32_t i = 0; i < d->methodCount; ++i) {
        EXPECT_STREQ(d->methods[i].declaration, Declarations[i]) << "method " << i;
        EXPECT_NE(d->methods[i].function, nullptr) << Declarations[i];
        // Only Col has a setter.
        EXPECT_EQ(d->methods[i].setter != nullptr, i == 0) << Declarations[i];
    }
}

// offersVersion false makes the fake runtime refuse GetRuntimeVersion. memberFlags is the value
// every member must carry.
struct RuntimeVersionCase {
    const char *name;
    bool offersVersion;
    double version;
    uint32_t memberFlags;
};

class PluginRegistrationOnRuntime : public UnstartedPluginTest,
                              public ::testing::WithParamInterface<RuntimeVersionCase> {};

TEST_P(PluginRegistrationOnRuntime, RoundsTheDataSizeAndAdjustsMemberFlagsFromVersion2010_029) {
    const RuntimeVersionCase &c = GetParam();
    runtime.version = c.version;
    if (!c.offersVersion)
        runtime.refuse("GetRuntimeVersion");
    plugin.start(FakeRuntime::resolver());
    ASSERT_EQ(runtime.registrations.size(), 1u);
    // As the record was when the runtime received it.
    const FakeRuntime::Registration &r = runtime.registrations[0];
    // 1040 is the rounded size, above the 4 + 256 * 4 = 1028 bytes that Count and 256 entries
    // take.
    EXPECT_EQ(r.dataSize, 1040);
    EXPECT_EQ(r.classFlags, 4u);
    // 1 property plus 11 methods. Bit 0x4 joins 0x40000 only when the runtime reports version
    // 2010.029 or later.
    ASSERT_EQ(r.memberFlags.size(), 12u);
    for (uint32_t flags : r.memberFlags)
        EXPECT_EQ(flags, c.memberFlags);
}

// JustBefore sits just under the threshold and First on it. Silent would report a current version
// but refuses to be asked, so it gets Old's flags.
INSTANTIATE_TEST_SUITE_P(
    Versions, PluginRegistrationOnRuntime,
    ::testing::Values(RuntimeVersionCase{"Current", true, 2012.0, 0x40004},
                      RuntimeVersionCase{"First", true, 2010.029, 0x40004},
                      RuntimeVersionCase{"JustBefore", true, 2010.0289, 0x40000},
                      RuntimeVersionCase{"Old", true, 2008.0, 0x40000},
                      RuntimeVersionCase{"Silent", false, 2012.0, 0x40000}),
    [](const auto &info) { return std::string(info.param.name); });

// A refused PluginRegisterClass is resolved once, and PluginMain still returns after its two
// version calls.
TEST_F(UnstartedPluginTest, WithoutPluginRegisterClassTheClassStaysUnregisteredAndTheEntryReturns) {
    runtime.refuse("PluginRegisterClass");
    plugin.start(FakeRuntime::resolver());
    EXPECT_TRUE(runtime.registrations.empty());
    EXPECT_EQ(runtime.timesResolved("PluginRegisterClass"), 1);
    const std::vector<std::string> expected = {"RegisterPluginVersion 9", "GetRuntimeVersion"};
    EXPECT_EQ(runtime.calls, expected);
}

// Refusing all three names leaves no call recorded, and a null resolver also returns without
// registering anything.
TEST_F(UnstartedPluginTest, ARuntimeThatOffersNothingOrNoResolverAtAllIsSurvived) {
    for (const char *name : {"RegisterPluginVersion", "GetRuntimeVersion", "PluginRegisterClass"})
        runtime.refuse(name);
    plugin.start(FakeRuntime::resolver());
    EXPECT_TRUE(runtime.calls.empty());
    plugin.start(nullptr);
    EXPECT_TRUE(runtime.registrations.empty());
}

TEST_F(PluginTest, AnEntryPointThatWasRefusedIsAskedAgainAndOneFoundIsKept) {
    Calculator calc = calculator();
    // With a black and white palette, the opaque white pixel maps to index 1.
    calc.setPalette({0x000000, 0xFFFFFF});
    FakePicture *picture = runtime.bitmapPicture(1, 1, {0xFFFFFFFF});

    runtime.refuse("newMemoryBlock");
    EXPECT_EQ(calc.transform(asObject(picture)), nullptr);
    EXPECT_EQ(runtime.timesResolved("newMemoryBlock"), 1);

    // Once offered, the entry is resolved a second time and then kept, so the third Transform
    // resolves nothing new. LockObject, found at once, is resolved only once.
    runtime.offer("newMemoryBlock");
    EXPECT_EQ(indexesOf(calc.transform(asObject(picture))), std::vector<uint8_t>{1});
    EXPECT_EQ(indexesOf(calc.transform(asObject(picture))), std::vector<uint8_t>{1});
    EXPECT_EQ(runtime.timesResolved("newMemoryBlock"), 2);
    EXPECT_EQ(runtime.timesResolved("LockObject"), 1);
    runtime.expectBalanced();
}

TEST_F(PluginTest, TheConstructorSetsCountAloneAndTheDestructorAsksNothing) {
    Calculator calc = calculator();
    EXPECT_EQ(calc.count(), 256);
    // The fake runtime's fresh instance data is a pattern, not zeros; the constructor leaves it.
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ(calc.entry(i), 0xA5A5A5A5u) << "entry " << i;
    // Cleared so that only calls made by the destructor remain.
    runtime.calls.clear();
    definition->destructor(calc.object());
    EXPECT_TRUE(runtime.calls.empty());
}

}  // namespace
}  // namespace plugintest
