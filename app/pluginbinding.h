// The plug-in members the program calls, bound once at start-up by class name and declaration,
// and a typed handle per plug-in class that calls them through that table. A member that no
// plug-in offers is bound as nil; calling it raises NilObjectException.
#pragma once

#include "framework/memoryblock.h"
#include "framework/picture.h"
#include "framework/pluginhost.h"
#include "framework/properties.h"

#include <cstdint>

namespace kelvaro {

// The C signatures of the members: the object first, then 32-bit Integers, Colors and Booleans,
// runtime objects, or a String as its bytes and their count.
using ObjectSetter = void (*)(RuntimeObject self, RuntimeObject value);
using IntegerSetter = void (*)(RuntimeObject self, int32_t value);
using IndexedSetter = void (*)(RuntimeObject self, int32_t index, int32_t value);
using StringSetter = void (*)(RuntimeObject self, const char *bytes, int32_t length);
using PictureToIndexes = RuntimeObject (*)(RuntimeObject self, RuntimeObject picture);
using ChannelSearch = int32_t (*)(RuntimeObject self, int32_t r, int32_t g, int32_t b);
using ColourSearch = int32_t (*)(RuntimeObject self, framework::Color col);

// The bound members, one slot each, typed by the member's C signature.
struct PluginEntrypoints {
    framework::Color (*Col)(RuntimeObject self, int32_t i) = nullptr;
    void (*ColSet)(RuntimeObject self, int32_t i, framework::Color value) = nullptr;
    int32_t (*CountColors)(RuntimeObject self) = nullptr;
    ColourSearch GetIndexOfColor = nullptr;
    ColourSearch GetNearestIndexOfColor = nullptr;
    ChannelSearch GetNearestIndexOfColorRGB = nullptr;
    ChannelSearch GetIndexOfColorRGB = nullptr;
    PictureToIndexes Transform = nullptr;
    PictureToIndexes TransformFastDithering = nullptr;
    PictureToIndexes TransformBetterDithering = nullptr;
    RuntimeObject (*TransformBuffer)(RuntimeObject self, RuntimeObject mem, int32_t width,
                                     int32_t height) = nullptr;
    int32_t (*CreatePicturePalette)(RuntimeObject self, RuntimeObject picture) = nullptr;

    ObjectSetter GIFAdd = nullptr;
    ObjectSetter GIFScreenSet = nullptr;
    IntegerSetter BlockIntroSet = nullptr;
    ObjectSetter BlockExtensionSet = nullptr;
    ObjectSetter BlockPictureSet = nullptr;
    IntegerSetter ExtensionMarkerSet = nullptr;
    ObjectSetter ExtensionAdd = nullptr;
    StringSetter DataStringSet = nullptr;
    ObjectSetter DataMemorySet = nullptr;
    ObjectSetter PictureDataSet = nullptr;
    IntegerSetter PictureWidthSet = nullptr;
    IntegerSetter PictureHeightSet = nullptr;
    ObjectSetter PicturePaletteSet = nullptr;
    IntegerSetter PictureTopSet = nullptr;
    IntegerSetter PictureLeftSet = nullptr;
    IntegerSetter PictureInterlaceSet = nullptr;
    IntegerSetter PictureHasPaletteSet = nullptr;
    IntegerSetter PicturePaletteDepthSet = nullptr;
    IntegerSetter ScreenHeightSet = nullptr;
    IntegerSetter ScreenWidthSet = nullptr;
    ObjectSetter ScreenPaletteSet = nullptr;
    IntegerSetter ScreenPaletteDepthSet = nullptr;
    IntegerSetter ScreenHasPaletteSet = nullptr;
    IntegerSetter PaletteCountSet = nullptr;
    IndexedSetter PaletteRedSet = nullptr;
    IndexedSetter PaletteGreenSet = nullptr;
    IndexedSetter PaletteBlueSet = nullptr;
    int32_t (*SaveAsGIFZQM)(RuntimeObject file, RuntimeObject gif) = nullptr;
};

const PluginEntrypoints &pluginEntrypoints();
// Looks every member up and stores what the runtime answers, nil included.
void InitPluginEntrypoints();

// Calls a bound member with the arguments after the object; a member no plug-in offers raises
// NilObjectException.
template <class Function, class... Args>
auto callMember(Function PluginEntrypoints::*slot, RuntimeObject self, Args... args) {
    const Function function = pluginEntrypoints().*slot;
    if (!function)
        throw framework::NilObjectException();
    return function(self, args...);
}

// A runtime object that a member answered with one reference for the caller, as a T; nil when
// it is none or of another class.
template <class T>
framework::Ref<T> adoptResult(RuntimeObject result) {
    framework::Object *object = framework::objectOf(result);
    if (auto *typed = dynamic_cast<T *>(object))
        return framework::Ref<T>::adopt(typed);
    if (object)
        object->release();
    return nullptr;
}

// An object of a plug-in class, held with one reference; nil when the class is not registered.
class PluginHandle {
public:
    explicit operator bool() const { return static_cast<bool>(object_); }
    // The object as the runtime passes it; raises NilObjectException for a nil handle.
    RuntimeObject self() const { return object_->asRuntimeObject(); }

protected:
    PluginHandle() = default;
    explicit PluginHandle(const char *className) : object_(framework::newPluginObject(className)) {}
    framework::Ref<framework::PluginObject> object_;
};

// An object of the palette plug-in's class PaletteCalculatorZQM.
class PaletteCalculatorZQM : public PluginHandle {
public:
    // A new object; nil when the plug-in did not register its class.
    static PaletteCalculatorZQM New();

    int32_t Count();
    void setCount(int32_t count);
    framework::Color Col(int32_t i);
    void setCol(int32_t i, framework::Color value);
    int32_t CountColors();
    int32_t GetIndexOfColor(framework::Color col);
    int32_t GetIndexOfColor(int32_t r, int32_t g, int32_t b);
    int32_t GetNearestIndexOfColor(framework::Color col);
    int32_t GetNearestIndexOfColor(int32_t r, int32_t g, int32_t b);
    framework::Ref<framework::MemoryBlock> Transform(const framework::Ref<framework::Picture> &pic);
    framework::Ref<framework::MemoryBlock>
    TransformFastDithering(const framework::Ref<framework::Picture> &pic);
    framework::Ref<framework::MemoryBlock>
    TransformBetterDithering(const framework::Ref<framework::Picture> &pic);
    framework::Ref<framework::Picture> Transform(const framework::Ref<framework::MemoryBlock> &mem,
                                                 int32_t width, int32_t height);
    int32_t CreatePicturePalette(const framework::Ref<framework::Picture> &pic);

private:
    using PluginHandle::PluginHandle;
};

}  // namespace kelvaro
