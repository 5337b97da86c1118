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
};

const PluginEntrypoints &pluginEntrypoints();
// Looks every member up and stores what the runtime answers, nil included.
void InitPluginEntrypoints();

// An object of the palette plug-in's class PaletteCalculatorZQM.
class PaletteCalculatorZQM {
public:
    // A new object; nil when the plug-in did not register its class.
    static PaletteCalculatorZQM New();

    explicit operator bool() const { return static_cast<bool>(object_); }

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
    explicit PaletteCalculatorZQM(framework::Ref<framework::PluginObject> object)
        : object_(std::move(object)) {}
    REALobject self() const;
    framework::Ref<framework::PluginObject> object_;
};

}  // namespace kelvaro
