// Loading plug-ins, their classes, objects of those classes and their members.
#include "framework/pluginhost.h"

#include "framework/application.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <unistd.h>

namespace framework {

namespace {

// Never destroyed: plug-in objects may be released after function-local statics are gone.
std::map<std::string, PluginClass, std::less<>> &classes() {
    // std::less<> lets find take a string_view without building a std::string.
    static auto *registered = new std::map<std::string, PluginClass, std::less<>>;
    return *registered;
}

std::vector<std::string> &reports() {
    // Every reported line in order, handed out by pluginLoadReports; kept forever for the same
    // reason as the class map.
    static auto *lines = new std::vector<std::string>;
    return *lines;
}

// Every file tried, loaded or not: each is loaded, or reported, once.
std::vector<std::string> &triedFiles() {
    static auto *files = new std::vector<std::string>;
    return *files;
}

void report(const std::string &line) {
    // Each report goes to stderr at once, prefixed with the application name, and is also kept.
    std::fprintf(stderr, "%s: %s\n", ApplicationName().c_str(), line.c_str());
    reports().push_back(line);
}

// Instance data starts after the Object, on a 16-byte boundary.
constexpr int32_t instanceDataOffset = (sizeof(PluginObject) + 15) / 16 * 16;

// Only names ending in ".so" with something before it; a missing folder gives an empty list
// without a report. Sorting by path fixes the load order, which decides which of two plug-ins
// registering the same class name keeps it.
std::vector<std::string> sharedLibrariesIn(const std::string &folder) {
    std::vector<std::string> files;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return files;
    while (const dirent *entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.size() > 3 && name.ends_with(".so"))
            files.push_back(folder + "/" + name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

void loadPlugin(const std::string &path) {
    if (std::find(triedFiles().begin(), triedFiles().end(), path) != triedFiles().end())
        return;
    // Recorded before loading, so a file that fails is neither retried nor reported twice.
    triedFiles().push_back(path);
    // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps this
    // plug-in's symbols from resolving another's.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        report("the plug-in " + path + " could not be loaded: " + (why ? why : "unknown error"));
        return;
    }
    auto *main = reinterpret_cast<PluginMainFunction>(dlsym(handle, "PluginMain"));
    if (!main) {
        report("the plug-in " + path + " has no PluginMain and was skipped");
        dlclose(handle);
        return;
    }
    // The plug-in stays loaded for the life of the process: its class records live in it.
    main(RuntimeResolveEntryPoint);
}

// The executable's path with two components removed: /opt/app/bin/app gives /opt/app/plugins. On
// failure "" is returned, and opening that folder loads nothing.
std::string bundlePluginFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    std::string exe(path, static_cast<size_t>(n));
    for (int up = 0; up < 2; ++up)
        exe = exe.substr(0, exe.find_last_of('/'));
    return exe + "/plugins";
}

// A null pointer or a count of 0 or less gives an empty span, so either record list may be absent.
template <class Record>
std::span<Record> records(Record *first, int32_t count) {
    return first && count > 0 ? std::span<Record>(first, static_cast<size_t>(count))
                              : std::span<Record>();
}

}  // namespace

// "Width.Set" looks up "Width" and returns its setter. Methods are searched in both lists before
// properties, so a method of that name shadows a property.
void *PluginClass::member(std::string_view declaration) const {
    const ClassDefinition &d = *definition_;
    constexpr std::string_view setterSuffix = ".Set";
    const bool setter = declaration.ends_with(setterSuffix);
    const std::string_view wanted =
        setter ? declaration.substr(0, declaration.size() - setterSuffix.size()) : declaration;
    for (auto list : {records(d.methods, d.methodCount), records(d.methods2, d.methodCount2)})
        for (const MethodDefinition &m : list)
            if (m.declaration && wanted == m.declaration)
                return setter ? m.setter : m.function;
    // A property with functions of its own is reached by its name, the same way.
    if (const PropertyDefinition *p = property(wanted)) {
        void *function = setter ? p->setter : p->getter;
        // PropertyFieldAccess marks a value stored in instance data, with no function to hand out;
        // such values are reached through field().
        return function == PropertyFieldAccess ? nullptr : function;
    }
    return nullptr;
}

const PropertyDefinition *PluginClass::property(std::string_view name) const {
    const ClassDefinition &d = *definition_;
    for (auto list : {records(d.properties, d.propertyCount),
                      records(d.properties2, d.propertyCount2)})
        for (const PropertyDefinition &p : list)
            if (p.name && name == p.name)
                return &p;
    return nullptr;
}

Ref<PluginObject> PluginObject::create(const PluginClass &cls) {
    const int32_t size = cls.definition().dataSize;
    if (size < 0)
        return nullptr;
    // One allocation holds the object, then the instance data at instanceDataOffset, the object's
    // size rounded up to 16: a 40-byte object puts it at 48.
    void *memory = ::operator new(instanceDataOffset + static_cast<size_t>(size), std::nothrow);
    if (!memory)
        return nullptr;
    Ref<PluginObject> object = Ref<PluginObject>::adopt(new (memory) PluginObject(cls));
    // Zeroed before the plug-in's constructor runs, so that constructor sees every field as 0.
    std::memset(object->instanceData(), 0, static_cast<size_t>(size));
    if (cls.definition().constructor)
        cls.definition().constructor(object->asRuntimeObject());
    return object;
}

PluginObject::~PluginObject() {
    if (class_->definition().destructor)
        class_->definition().destructor(asRuntimeObject());
}

// Only properties whose getter and setter are both PropertyFieldAccess, with 4 bytes fitting in
// dataSize: with dataSize 8, positions 0 to 4 pass. Anything else throws ProgrammingError.
int32_t &PluginObject::field(std::string_view name) {
    const PropertyDefinition *p = class_->property(name);
    if (!p || p->getter != PropertyFieldAccess || p->setter != PropertyFieldAccess ||
        p->fieldPosition < 0 ||
        p->fieldPosition + 4 > static_cast<int64_t>(class_->definition().dataSize))
        throw ProgrammingError("no field property " + std::string(name) + " in " +
                               class_->name());
    return *reinterpret_cast<int32_t *>(static_cast<char *>(instanceData()) + p->fieldPosition);
}

int32_t PluginObject::int32Property(std::string_view name) { return field(name); }

void PluginObject::setInt32Property(std::string_view name, int32_t value) { field(name) = value; }

// A file already tried is skipped, so calling this again for the same folder loads only files that
// are new.
void RuntimeInitExternalClasses(const std::string &pluginFolder) {
    for (const std::string &file : sharedLibrariesIn(pluginFolder))
        loadPlugin(file);
}

void RuntimeInitExternalClasses() { RuntimeInitExternalClasses(bundlePluginFolder()); }

const std::vector<std::string> &pluginLoadReports() { return reports(); }

const PluginClass *findPluginClass(std::string_view name) {
    const auto it = classes().find(name);
    return it == classes().end() ? nullptr : &it->second;
}

Ref<PluginObject> newPluginObject(std::string_view className) {
    const PluginClass *cls = findPluginClass(className);
    return cls ? PluginObject::create(*cls) : nullptr;
}

void *RuntimeLoadPluginMember(std::string_view className, std::string_view declaration) {
    const PluginClass *cls = findPluginClass(className);
    return cls ? cls->member(declaration) : nullptr;
}

// Called by plug-ins through the resolver.
void registerPluginClass(ClassDefinition *definition) {
    // A class needs a name, and the first to register a name keeps it; a later one is reported and
    // dropped.
    if (!definition || !definition->name) {
        report("a plug-in registered a class without a name");
        return;
    }
    if (findPluginClass(definition->name)) {
        report(std::string("a plug-in registered the class ") + definition->name + " again");
        return;
    }
    // The class learns where its instance data starts before any object of it is made.
    definition->dataOffset = instanceDataOffset;
    classes().emplace(definition->name, PluginClass(definition));
}

}  // namespace framework
