// Binding the plug-in members by their declarations, and calling them with their C signatures.
#include "pluginbinding.h"

namespace kelvaro {

namespace {

using framework::Color;
using framework::MemoryBlock;
using framework::Picture;
using framework::Ref;

PluginEntrypoints &table() {
    static PluginEntrypoints entries;
    return entries;
}

struct Binding {
    const char *className;
    const char *declaration;
    void *PluginEntrypoints::*slot;
};

constexpr const char *Palette = "PaletteCalculatorZQM";

const Binding bindings[] = {
    {Palette, "Col(i as integer) as color", &PluginEntrypoints::Col},
    {Palette, "Col(i as integer) as color.Set", &PluginEntrypoints::ColSet},
    {Palette, "CountColors as integer", &PluginEntrypoints::CountColors},
    {Palette, "GetIndexOfColor(col as color) as integer", &PluginEntrypoints::GetIndexOfColor},
    {Palette, "GetNearestIndexOfColor(col as color) as integer",
     &PluginEntrypoints::GetNearestIndexOfColor},
    {Palette, "GetNearestIndexOfColor(r as integer, g as integer, b as integer) as integer",
     &PluginEntrypoints::GetNearestIndexOfColorRGB},
    {Palette, "GetIndexOfColor(r as integer, g as integer, b as integer) as integer",
     &PluginEntrypoints::GetIndexOfColorRGB},
    {Palette, "Transform(Pic as picture) as memoryblock", &PluginEntrypoints::Transform},
    {Palette, "TransformFastDithering(Pic as picture) as memoryblock",
     &PluginEntrypoints::TransformFastDithering},
    {Palette, "TransformBetterDithering(Pic as picture) as memoryblock",
     &PluginEntrypoints::TransformBetterDithering},
    {Palette, "Transform(mem as memoryblock, width as integer, height as integer) as picture",
     &PluginEntrypoints::TransformBuffer},
    {Palette, "CreatePicturePalette(Pic as picture) as integer",
     &PluginEntrypoints::CreatePicturePalette},
};

// Calls a bound member with the C signature R(REALobject, Args...).
template <class R, class... Args>
R call(void *PluginEntrypoints::*slot, REALobject self, Args... args) {
    void *function = table().*slot;
    if (!function)
        throw framework::NilObjectException();
    return reinterpret_cast<R (*)(REALobject, Args...)>(function)(self, args...);
}

// A runtime object that a member answered with one reference for us.
template <class T>
Ref<T> adopt(REALobject result) {
    framework::Object *object = framework::objectOf(result);
    if (auto *typed = dynamic_cast<T *>(object))
        return Ref<T>::adopt(typed);
    if (object)
        object->release();
    return nullptr;
}

REALobject borrowed(const Ref<framework::Object> &object) {
    return framework::asREALobject(object.get());
}

}  // namespace

const PluginEntrypoints &pluginEntrypoints() { return table(); }

void InitPluginEntrypoints() {
    for (const Binding &b : bindings)
        table().*b.slot = framework::RuntimeLoadPluginMember(b.className, b.declaration);
}

PaletteCalculatorZQM PaletteCalculatorZQM::New() {
    return PaletteCalculatorZQM(framework::newPluginObject(Palette));
}

REALobject PaletteCalculatorZQM::self() const { return object_->asREALobject(); }

int32_t PaletteCalculatorZQM::Count() { return object_->int32Property("Count"); }

void PaletteCalculatorZQM::setCount(int32_t count) { object_->setInt32Property("Count", count); }

Color PaletteCalculatorZQM::Col(int32_t i) {
    return call<Color>(&PluginEntrypoints::Col, self(), i);
}

void PaletteCalculatorZQM::setCol(int32_t i, Color value) {
    call<void>(&PluginEntrypoints::ColSet, self(), i, value);
}

int32_t PaletteCalculatorZQM::CountColors() {
    return call<int32_t>(&PluginEntrypoints::CountColors, self());
}

int32_t PaletteCalculatorZQM::GetIndexOfColor(Color col) {
    return call<int32_t>(&PluginEntrypoints::GetIndexOfColor, self(), col);
}

int32_t PaletteCalculatorZQM::GetIndexOfColor(int32_t r, int32_t g, int32_t b) {
    return call<int32_t>(&PluginEntrypoints::GetIndexOfColorRGB, self(), r, g, b);
}

int32_t PaletteCalculatorZQM::GetNearestIndexOfColor(Color col) {
    return call<int32_t>(&PluginEntrypoints::GetNearestIndexOfColor, self(), col);
}

int32_t PaletteCalculatorZQM::GetNearestIndexOfColor(int32_t r, int32_t g, int32_t b) {
    return call<int32_t>(&PluginEntrypoints::GetNearestIndexOfColorRGB, self(), r, g, b);
}

Ref<MemoryBlock> PaletteCalculatorZQM::Transform(const Ref<Picture> &pic) {
    return adopt<MemoryBlock>(call<REALobject>(&PluginEntrypoints::Transform, self(), borrowed(pic)));
}

Ref<MemoryBlock> PaletteCalculatorZQM::TransformFastDithering(const Ref<Picture> &pic) {
    return adopt<MemoryBlock>(
        call<REALobject>(&PluginEntrypoints::TransformFastDithering, self(), borrowed(pic)));
}

Ref<MemoryBlock> PaletteCalculatorZQM::TransformBetterDithering(const Ref<Picture> &pic) {
    return adopt<MemoryBlock>(
        call<REALobject>(&PluginEntrypoints::TransformBetterDithering, self(), borrowed(pic)));
}

Ref<Picture> PaletteCalculatorZQM::Transform(const Ref<MemoryBlock> &mem, int32_t width,
                                             int32_t height) {
    return adopt<Picture>(call<REALobject>(&PluginEntrypoints::TransformBuffer, self(),
                                           borrowed(mem), width, height));
}

int32_t PaletteCalculatorZQM::CreatePicturePalette(const Ref<Picture> &pic) {
    return call<int32_t>(&PluginEntrypoints::CreatePicturePalette, self(), borrowed(pic));
}

}  // namespace kelvaro
