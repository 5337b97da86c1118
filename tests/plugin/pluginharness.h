// The built plug-in, loaded afresh for each test, and typed calls of its class's members.
#pragma once

#include "fakeruntime.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace plugintest {

inline const char *const ClassName = "PaletteCalculatorZQM";

// A copy of the built library in a folder of its own, loaded with dlopen. Each copy is a module of
// its own, so its process-wide state (resolver, entry points, picture backend) starts afresh.
class LoadedPlugin {
public:
    LoadedPlugin();
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin &) = delete;
    LoadedPlugin &operator=(const LoadedPlugin &) = delete;

    bool loaded() const { return main_ != nullptr; }
    void start(EntryPointResolver resolver) const { main_(resolver); }

private:
    kelvarotest::TempFolder folder_;
    void *handle_ = nullptr;
    PluginMainFunction main_ = nullptr;
};

// One PaletteCalculatorZQM object of the fake runtime, its members called as the runtime calls
// them: the object first, then 32-bit values or object references.
class Calculator {
public:
    Calculator(FakeRuntime &runtime, const ClassDefinition &definition);

    RuntimeObject object() const { return object_; }
    int32_t &count();
    uint32_t &entry(int32_t i);
    // Entries 0 onwards, and Count the number of them.
    void setPalette(const std::vector<uint32_t> &entries);

    uint32_t col(int32_t i);
    void setCol(int32_t i, uint32_t value);
    int32_t countColors();
    int32_t indexOfColor(uint32_t col);
    int32_t indexOfColor(int32_t r, int32_t g, int32_t b);
    int32_t nearestIndexOfColor(uint32_t col);
    int32_t nearestIndexOfColor(int32_t r, int32_t g, int32_t b);
    RuntimeObject transform(RuntimeObject picture);
    RuntimeObject transformFastDithering(RuntimeObject picture);
    RuntimeObject transformBetterDithering(RuntimeObject picture);
    RuntimeObject transform(RuntimeObject mem, int32_t width, int32_t height);
    int32_t createPicturePalette(RuntimeObject picture);

private:
    template <typename Result, typename... Args>
    Result call(const char *declaration, Args... args);

    const ClassDefinition &definition_;
    RuntimeObject object_;
};

// Parameters of table-driven tests print as their names.
template <typename Case>
auto operator<<(std::ostream &out, const Case &c) -> decltype(out << c.name) {
    return out << c.name;
}

// The member function (or, with ".Set" appended, the setter) of that declaration, or null.
void *memberOf(const ClassDefinition &definition, const std::string &declaration);

// A fresh plug-in that has not been started yet, on a fresh fake runtime.
class UnstartedPluginTest : public ::testing::Test {
protected:
    LoadedPlugin plugin;
    FakeRuntime runtime;
};

// A fresh plug-in started on a fresh fake runtime, its class registered.
class PluginTest : public UnstartedPluginTest {
protected:
    void SetUp() override;
    Calculator calculator() { return Calculator(runtime, *definition); }
    // The bytes of a block the plug-in returned; the test takes over its reference.
    std::vector<uint8_t> indexesOf(RuntimeObject block);

    const ClassDefinition *definition = nullptr;
};

}  // namespace plugintest
