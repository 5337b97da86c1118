// The runtime's side of the plug-in interface: loading plug-ins, the classes they register,
// objects of those classes, and members found by class name and declaration. A plug-in sees a
// runtime object as a RuntimeObject: the address of its Object.
#pragma once

#include "framework/object.h"

#include "pluginapi.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

// The version the runtime answers to "GetRuntimeVersion".
constexpr double RuntimeVersion = 2012.0;

// A class that a plug-in registered; its record stays in the plug-in for the life of the process.
class PluginClass {
public:
    explicit PluginClass(ClassDefinition *definition) : definition_(definition) {}
    const ClassDefinition &definition() const { return *definition_; }
    std::string name() const { return definition_->name ? definition_->name : ""; }
    // The member's function by its declaration; "X.Set" names the setter of member X. A
    // property with a getter or setter function is found by its name. Nil (0) when the class has
    // no such member.
    void *member(std::string_view declaration) const;
    const PropertyDefinition *property(std::string_view name) const;

private:
    ClassDefinition *definition_;
};

// An object of a plug-in class: the Object, then the class's instance data at the offset the
// runtime wrote into the class record, zero-filled before the class's constructor runs.
class PluginObject : public Object {
public:
    static Ref<PluginObject> create(const PluginClass &cls);
    ~PluginObject() override;

    const PluginClass &pluginClass() const { return *class_; }
    void *instanceData() { return reinterpret_cast<char *>(asRuntimeObject()) + dataOffset(); }
    RuntimeObject asRuntimeObject() { return static_cast<Object *>(this); }

    // A property the runtime reads and writes at its field position (no getter or setter
    // function); ProgrammingError for an unknown property or one with functions.
    int32_t int32Property(std::string_view name);
    void setInt32Property(std::string_view name, int32_t value);

    static void operator delete(void *p) { ::operator delete(p); }

private:
    explicit PluginObject(const PluginClass &cls) : class_(&cls) {}
    int32_t dataOffset() const { return class_->definition().dataOffset; }
    int32_t &field(std::string_view name);
    const PluginClass *class_;
};

// Loads every plug-in in the folder (files ending in ".so", in name order) and calls its
// PluginMain. A file that cannot be loaded or has no PluginMain is reported on standard
// error and in pluginLoadReports(), and skipped. A file already tried is not tried again.
void RuntimeInitExternalClasses(const std::string &pluginFolder);
// The same for the plug-ins of the program's bundle: executable -> parent -> parent -> plugins.
void RuntimeInitExternalClasses();
// What went wrong while loading plug-ins, one line per file.
const std::vector<std::string> &pluginLoadReports();

// The registered class of that name, or nil.
const PluginClass *findPluginClass(std::string_view name);
// A new object of the named class; nil when no plug-in registered it or memory is short.
Ref<PluginObject> newPluginObject(std::string_view className);
// The member function of a registered class by its declaration ("X.Set" for a setter), or 0.
void *RuntimeLoadPluginMember(std::string_view className, std::string_view declaration);

// The runtime object behind a RuntimeObject, or nil.
inline Object *objectOf(RuntimeObject o) { return static_cast<Object *>(o); }
inline RuntimeObject asRuntimeObject(Object *o) { return o; }

// The resolver the runtime hands to plug-ins: every entry point it offers, by name.
extern "C" void *RuntimeResolveEntryPoint(const char *name);

}  // namespace framework
