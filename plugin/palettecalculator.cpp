// The class PaletteCalculatorZQM: its records, its registration when the runtime loads the
// plug-in, and its access and search members. The records stay in place for the life of the
// process: the runtime keeps their address, and every member reads the instance-data offset
// the runtime wrote into the class record.
#include "palettecalculator.h"

#include "indextransforms.h"
#include "paletteconstruction.h"
#include "runtime.h"

#include <cstddef>
#include <iterator>

namespace zqm {
namespace {

constexpr int32_t PluginInterfaceVersion = 9;
constexpr int32_t ClassRecordVersion = 9;
// From this runtime version on, a member flagged 0x40000 (or 0x80000) must also carry 0x4
// (or 0x8).
constexpr double FlagAdjustingRuntimeVersion = 2010.029;
constexpr uint32_t MemberFlags = 0x40000;
constexpr uint32_t ClassFlags = 4;

uint32_t clampChannel(int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

// ---- members ----

void Constructor(RuntimeObject self) { paletteOf(self).count = PaletteSize; }

// The object owns nothing beyond its instance data.
void Destructor(RuntimeObject) {}

uint32_t Col(RuntimeObject self, int32_t i) { return paletteOf(self).entries[i & 0xFF]; }

void ColSet(RuntimeObject self, int32_t i, uint32_t value) { paletteOf(self).entries[i & 0xFF] = value; }

// Distinct values among the entries in use, all 32 bits compared; Count itself when below 2.
int32_t CountColors(RuntimeObject self) {
    const PaletteData &data = paletteOf(self);
    if (data.count <= 1)
        return data.count;
    const int32_t used = usedEntries(data);
    int32_t repeated = 0;
    for (int32_t i = 0; i < used - 1; ++i) {
        for (int32_t j = i + 1; j < used; ++j) {
            if (data.entries[j] == data.entries[i]) {
                ++repeated;
                break;
            }
        }
    }
    return used - repeated;
}

template <typename Matches>
int32_t firstMatch(const PaletteData &data, Matches matches) {
    const int32_t used = usedEntries(data);
    for (int32_t i = 0; i < used; ++i)
        if (matches(data.entries[i]))
            return i;
    return -1;
}

int32_t GetIndexOfColor(RuntimeObject self, uint32_t col) {
    return firstMatch(paletteOf(self), [col](uint32_t entry) { return entry == col; });
}

// The arguments are compared whole: one outside 0..255 matches no entry.
int32_t GetIndexOfColor(RuntimeObject self, int32_t r, int32_t g, int32_t b) {
    return firstMatch(paletteOf(self), [=](uint32_t entry) {
        return redOf(entry) == r && greenOf(entry) == g && blueOf(entry) == b;
    });
}

// Searches for col's own red, green and blue, like the channel form.
int32_t GetNearestIndexOfColor(RuntimeObject self, uint32_t col) {
    return FindNearestEntry(paletteOf(self), redOf(col), greenOf(col), blueOf(col));
}

int32_t GetNearestIndexOfColor(RuntimeObject self, int32_t r, int32_t g, int32_t b) {
    return FindNearestEntry(paletteOf(self), clampChannel(r), clampChannel(g), clampChannel(b));
}

// ---- records ----

// A member function as a record holds it; the signature names the calling form.
template <typename Signature>
void *member(Signature *function) {
    return reinterpret_cast<void *>(function);
}

PropertyDefinition properties[] = {
    {nullptr, "Count", "Integer", MemberFlags, PropertyFieldAccess, PropertyFieldAccess,
     offsetof(PaletteData, count), {}},
};

MethodDefinition methods[] = {
    {member<uint32_t(RuntimeObject, int32_t)>(Col), member<void(RuntimeObject, int32_t, uint32_t)>(ColSet),
     "Col(i as integer) as color", MemberFlags},
    {member<int32_t(RuntimeObject)>(CountColors), nullptr, "CountColors as integer", MemberFlags},
    {member<int32_t(RuntimeObject, uint32_t)>(GetIndexOfColor), nullptr,
     "GetIndexOfColor(col as color) as integer", MemberFlags},
    {member<int32_t(RuntimeObject, uint32_t)>(GetNearestIndexOfColor), nullptr,
     "GetNearestIndexOfColor(col as color) as integer", MemberFlags},
    {member<int32_t(RuntimeObject, int32_t, int32_t, int32_t)>(GetNearestIndexOfColor), nullptr,
     "GetNearestIndexOfColor(r as integer, g as integer, b as integer) as integer", MemberFlags},
    {member<int32_t(RuntimeObject, int32_t, int32_t, int32_t)>(GetIndexOfColor), nullptr,
     "GetIndexOfColor(r as integer, g as integer, b as integer) as integer", MemberFlags},
    {member<RuntimeObject(RuntimeObject, RuntimeObject)>(Transform), nullptr,
     "Transform(Pic as picture) as memoryblock", MemberFlags},
    {member<RuntimeObject(RuntimeObject, RuntimeObject)>(TransformFastDithering), nullptr,
     "TransformFastDithering(Pic as picture) as memoryblock", MemberFlags},
    {member<RuntimeObject(RuntimeObject, RuntimeObject)>(TransformBetterDithering), nullptr,
     "TransformBetterDithering(Pic as picture) as memoryblock", MemberFlags},
    {member<RuntimeObject(RuntimeObject, RuntimeObject, int32_t, int32_t)>(Transform), nullptr,
     "Transform(mem as memoryblock, width as integer, height as integer) as picture", MemberFlags},
    {member<int32_t(RuntimeObject, RuntimeObject)>(CreatePicturePalette), nullptr,
     "CreatePicturePalette(Pic as picture) as integer", MemberFlags},
};

ClassDefinition paletteCalculatorClass = {
    .version = ClassRecordVersion,
    .name = "PaletteCalculatorZQM",
    .superName = nullptr,
    .dataSize = sizeof(PaletteData),
    .dataOffset = 0,
    .constructor = Constructor,
    .destructor = Destructor,
    .properties = properties,
    .propertyCount = static_cast<int32_t>(std::size(properties)),
    .methods = methods,
    .methodCount = static_cast<int32_t>(std::size(methods)),
    .reserved = {},
    .flags = ClassFlags,
    .properties2 = nullptr,
    .propertyCount2 = 0,
    .methods2 = nullptr,
    .methodCount2 = 0,
};

// ---- registration ----

uint32_t adjustedFlags(uint32_t flags) {
    if (flags & 0x40000)
        flags |= 0x4;
    if (flags & 0x80000)
        flags |= 0x8;
    return flags;
}

template <typename Record>
void adjustFlags(Record *records, int32_t count) {
    for (int32_t i = 0; records && i < count; ++i)
        records[i].flags = adjustedFlags(records[i].flags);
}

void adjustAllFlags(ClassDefinition &definition) {
    definition.flags = adjustedFlags(definition.flags);
    adjustFlags(definition.properties, definition.propertyCount);
    adjustFlags(definition.properties2, definition.propertyCount2);
    adjustFlags(definition.methods, definition.methodCount);
    adjustFlags(definition.methods2, definition.methodCount2);
}

int32_t roundedUpTo16(int32_t size) { return (size + 15) / 16 * 16; }

}  // namespace

PaletteData &paletteOf(RuntimeObject object) {
    return *reinterpret_cast<PaletteData *>(static_cast<char *>(object) + paletteCalculatorClass.dataOffset);
}

int32_t FindNearestEntry(const PaletteData &data, int32_t r, int32_t g, int32_t b) {
    // Above the largest possible distance, 3 * 255^2, so the first entry is always taken.
    uint32_t best = 0xFFFFFF;
    int32_t bestIndex = -1;
    const int32_t used = usedEntries(data);
    for (int32_t i = 0; i < used; ++i) {
        const uint32_t d = distance(data.entries[i], r, g, b);
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

}  // namespace zqm

extern "C" __attribute__((visibility("default"))) void PluginMain(EntryPointResolver resolver) {
    using namespace zqm;
    runtime::setResolver(resolver);
    runtime::registerPluginVersion(PluginInterfaceVersion);
    if (runtime::version() >= FlagAdjustingRuntimeVersion)
        adjustAllFlags(paletteCalculatorClass);
    paletteCalculatorClass.dataSize = roundedUpTo16(paletteCalculatorClass.dataSize);
    runtime::registerClass(&paletteCalculatorClass);
}
