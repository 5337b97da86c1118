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

// The bound members, one slot each.
struct PluginEntrypoints {
    void *Col = nullptr;
    void *ColSet = nullptr;
    void *CountColors = nullptr;
    void *GetIndexOfColor = nullptr;
    void *GetNearestIndexOfColor = nullptr;
    void *GetNearestIndexOfColorRGB = nullptr;
    void *GetIndexOfColorRGB = nullptr;
    void *Transform = nullptr;
    void *TransformFastDithering = nullptr;
    void *TransformBetterDithering = nullptr;
    void *TransformBuffer = nullptr;
    void *CreatePicturePalette = nullptr;

    void *GIFAdd = nullptr;
    void *GIFScreenSet = nullptr;
    void *BlockIntroSet = nullptr;
    void *BlockExtensionSet = nullptr;
    void *BlockPictureSet = nullptr;
    void *ExtensionMarkerSet = nullptr;
    void *ExtensionAdd = nullptr;
    void *DataStringSet = nullptr;
    void *DataMemorySet = nullptr;
    void *PictureDataSet = nullptr;
    void *PictureWidthSet = nullptr;
    void *PictureHeightSet = nullptr;
    void *PicturePaletteSet = nullptr;
    void *PictureTopSet = nullptr;
    void *PictureLeftSet = nullptr;
    void *PictureInterlaceSet = nullptr;
    void *PictureHasPaletteSet = nullptr;
    void *PicturePaletteDepthSet = nullptr;
    void *ScreenHeightSet = nullptr;
    void *ScreenWidthSet = nullptr;
    void *ScreenPaletteSet = nullptr;
    void *ScreenPaletteDepthSet = nullptr;
    void *ScreenHasPaletteSet = nullptr;
    void *PaletteCountSet = nullptr;
    void *PaletteRedSet = nullptr;
    void *PaletteGreenSet = nullptr;
    void *PaletteBlueSet = nullptr;
    void *SaveAsGIFZQM = nullptr;
};

const PluginEntrypoints &pluginEntrypoints();
// Looks every member up and stores what the runtime answers, nil included.
void InitPluginEntrypoints();

// Calls a bound member with the C signature R(REALobject, Args...); a member no plug-in offers
// raises NilObjectException.
template <class R, class... Args>
R callMember(void *PluginEntrypoints::*slot, REALobject self, Args... args) {
    void *function = pluginEntrypoints().*slot;
    if (!function)
        throw framework::NilObjectException();
    return reinterpret_cast<R (*)(REALobject, Args...)>(function)(self, args...);
}

// A runtime object that a member answered with one reference for the caller, as a T; nil when
// it is none or of another class.
template <class T>
framework::Ref<T> adoptResult(REALobject result) {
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
    REALobject self() const { return object_->asREALobject(); }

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
