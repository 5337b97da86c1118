// Loading the plug-in and calling its members.
#include "pluginharness.h"

#include <dlfcn.h>

#include <filesystem>

namespace plugintest {

// Each instance loads its own copy under folder_, so each gets its own image and its own static
// state. dlopen of a path that is already loaded hands back the same image.
LoadedPlugin::LoadedPlugin() {
    const std::string copy = folder_ / "libZQMVermilune.so";
    std::filesystem::copy_file(ZQM_PLUGIN_PATH, copy);
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps this copy's symbols out of
    // later loads.
    handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        ADD_FAILURE() << "cannot load the plug-in: " << dlerror();
        // main_ stays unset.
        return;
    }
    main_ = reinterpret_cast<PluginMainFunction>(dlsym(handle_, "PluginMain"));
    EXPECT_NE(main_, nullptr) << "the plug-in has no PluginMain";
}

LoadedPlugin::~LoadedPlugin() {
    // Only a load that succeeded is closed.
    if (handle_)
        dlclose(handle_);
}

// A declaration ending in ".Set" asks for the setter of the member without that suffix. For
// example, "Col(i as integer) as color.Set" returns Col's setter. The suffix alone is not a
// setter, and no match gives null.
void *memberOf(const ClassDefinition &definition, const std::string &declaration) {
    const std::string setterSuffix = ".Set";
    const bool setter = declaration.size() > setterSuffix.size() &&
                        declaration.compare(declaration.size() - setterSuffix.size(), setterSuffix.size(), setterSuffix) == 0;
    const std::string name = setter ? declaration.substr(0, declaration.size() - setterSuffix.size()) : declaration;
    for (int32_t i = 0; i < definition.methodCount; ++i)
        if (name == definition.methods[i].declaration)
            return setter ? definition.methods[i].setter : definition.methods[i].function;
    return nullptr;
}

// The instance is made by the fake runtime from the registered definition.
Calculator::Calculator(FakeRuntime &runtime, const ClassDefinition &definition)
    : definition_(definition), object_(runtime.newInstance(definition)) {}

int32_t &Calculator::count() {
    // Count is the first 32-bit word of the instance data.
    return *reinterpret_cast<int32_t *>(static_cast<char *>(object_) + definition_.dataOffset);
}

uint32_t &Calculator::entry(int32_t i) {
    // Entries follow Count, 4 bytes on, and are not bounded: the padding test writes entries 256
    // to 258.
    return reinterpret_cast<uint32_t *>(static_cast<char *>(object_) + definition_.dataOffset + 4)[i];
}

// Only the given entries are written and the rest stay as they were; Count becomes their number,
// so two entries give Count 2.
void Calculator::setPalette(const std::vector<uint32_t> &entries) {
    for (size_t i = 0; i < entries.size(); ++i)
        entry(static_cast<int32_t>(i)) = entries[i];
    count() = static_cast<int32_t>(entries.size());
}

// Looks the member up by its exact declaration and calls it with the instance first. A missing
// member records a failure and returns a value-initialized Result.
template <typename Result, typename... Args>
Result Calculator::call(const char *declaration, Args... args) {
    void *function = memberOf(definition_, declaration);
    if (!function) {
        ADD_FAILURE() << "no member " << declaration;
        return Result{};
    }
    return reinterpret_cast<Result (*)(RuntimeObject, Args...)>(function)(object_, args...);
}

// Each wrapper must spell its declaration exactly as it was registered, or memberOf misses and the
// call fails.
uint32_t Calculator::col(int32_t i) { return call<uint32_t, int32_t>("Col(i as integer) as color", i); }

void Calculator::setCol(int32_t i, uint32_t value) {
    call<void, int32_t, uint32_t>("Col(i as integer) as color.Set", i, value);
}

int32_t Calculator::countColors() { return call<int32_t>("CountColors as integer"); }

int32_t Calculator::indexOfColor(uint32_t col) {
    return call<int32_t, uint32_t>("GetIndexOfColor(col as color) as integer", col);
}

int32_t Calculator::indexOfColor(int32_t r, int32_t g, int32_t b) {
    return call<int32_t, int32_t, int32_t, int32_t>(
        "GetIndexOfColor(r as integer, g as integer, b as integer) as integer", r, g, b);
}

int32_t Calculator::nearestIndexOfColor(uint32_t col) {
    return call<int32_t, uint32_t>("GetNearestIndexOfColor(col as color) as integer", col);
}

int32_t Calculator::nearestIndexOfColor(int32_t r, int32_t g, int32_t b) {
    return call<int32_t, int32_t, int32_t, int32_t>(
        "GetNearestIndexOfColor(r as integer, g as integer, b as integer) as integer", r, g, b);
}

RuntimeObject Calculator::transform(RuntimeObject picture) {
    return call<RuntimeObject, RuntimeObject>("Transform(Pic as picture) as memoryblock", picture);
}

RuntimeObject Calculator::transformFastDithering(RuntimeObject picture) {
    return call<RuntimeObject, RuntimeObject>("TransformFastDithering(Pic as picture) as memoryblock", picture);
}

RuntimeObject Calculator::transformBetterDithering(RuntimeObject picture) {
    return call<RuntimeObject, RuntimeObject>("TransformBetterDithering(Pic as picture) as memoryblock", picture);
}

RuntimeObject Calculator::transform(RuntimeObject mem, int32_t width, int32_t height) {
    return call<RuntimeObject, RuntimeObject, int32_t, int32_t>(
        "Transform(mem as memoryblock, width as integer, height as integer) as picture", mem, width, height);
}

int32_t Calculator::createPicturePalette(RuntimeObject picture) {
    return call<int32_t, RuntimeObject>("CreatePicturePalette(Pic as picture) as integer", picture);
}

void PluginTest::SetUp() {
    // SetUp stops here if the load failed, so no test runs without the plug-in.
    ASSERT_TRUE(plugin.loaded());
    plugin.start(FakeRuntime::resolver());
    // The plug-in has to have registered its class while it was starting.
    definition = runtime.registeredClass(ClassName);
    ASSERT_NE(definition, nullptr);
}

std::vector<uint8_t> PluginTest::indexesOf(RuntimeObject block) {
    // Takes the block that the plug-in returned; anything other than a memory block yields no
    // indexes and a failure.
    FakeObject *object = runtime.received(block);
    if (!object || object->kind != FakeObject::Kind::MemoryBlock) {
        ADD_FAILURE() << "not a memory block: " << block;
        return {};
    }
    return static_cast<FakeMemoryBlock *>(object)->bytes;
}

}  // namespace plugintest
