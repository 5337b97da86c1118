// The instance data of the GIF plug-in's classes. The runtime makes and frees the objects; the data
// lives inside each object at its class record's dataOffset, built there by the class's
// constructor and torn down by its destructor. Object-valued members hold one counted reference
// each, taken when stored and dropped when replaced or when the holder goes.
//
// Members, by the declarations the runtime binds them with ("X.Set" is the setter of X), called
// with the object first:
//   GIFZQM           "Add(block as GifBlockZQM)"      void (RuntimeObject, RuntimeObject block)
//                    "Screen.Set"                     void (RuntimeObject, RuntimeObject screen)
//   GifBlockZQM      "Intro.Set"                      void (RuntimeObject, int32_t)
//                    "Extension.Set", "Picture.Set"   void (RuntimeObject, RuntimeObject)
//   GifExtensionZQM  "Marker.Set"                     void (RuntimeObject, int32_t)
//                    "Add(data as GifDataZQM)"        void (RuntimeObject, RuntimeObject data)
//   GifDataZQM       "DataString.Set"                 void (RuntimeObject, const char *, int32_t)
//                    "DataMemory.Set"                 void (RuntimeObject, RuntimeObject block)
//   GifPictureZQM    "Data.Set", "Palette.Set"        void (RuntimeObject, RuntimeObject)
//                    "Width.Set", "Height.Set", "Top.Set", "Left.Set", "Interlace.Set",
//                    "HasPalette.Set", "PaletteDepth.Set"   void (RuntimeObject, int32_t)
//   GifScreenZQM     "Palette.Set"                    void (RuntimeObject, RuntimeObject)
//                    "Width.Set", "Height.Set", "PaletteDepth.Set", "HasPalette.Set"
//                                                     void (RuntimeObject, int32_t)
//   GifPaletteZQM    "Count.Set"                      void (RuntimeObject, int32_t)
//                    "Red(index as integer) as integer" (and Green, Blue)
//                                                     int32_t (RuntimeObject, int32_t index)
//                    "Red(index as integer) as integer.Set" (and Green, Blue)
//                                                     void (RuntimeObject, int32_t index, int32_t)
//   Folderitem       "SaveAsGIFZQM(data as GIFZQM) as boolean"
//                                                     int32_t (RuntimeObject file, RuntimeObject gif)
// Booleans are int32_t 0 or 1 (any non-zero counts as True). Object arguments are objects of the
// declared class, or nil.
#pragma once

#include "pluginapi.h"

#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace gifplugin {

// A data sub-block of a GIF holds 1 to 255 bytes; its length is one byte.
constexpr int32_t MaxSubBlockBytes = 255;
// A GIF colour table holds at most 256 entries.
constexpr int32_t MaxColours = 256;

// One counted reference to a runtime object, or nil.
class Held {
public:
    Held() = default;
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held() { set(nullptr); }

    void set(RuntimeObject object);
    RuntimeObject get() const { return object_; }

private:
    RuntimeObject object_ = nullptr;
};

// Counted references in the order they were appended.
class HeldList {
public:
    HeldList() = default;
    HeldList(const HeldList &) = delete;
    HeldList &operator=(const HeldList &) = delete;
    ~HeldList();

    // False, and nothing more held, when memory is short.
    bool append(RuntimeObject object);
    std::span<const RuntimeObject> items() const { return objects_; }

private:
    std::vector<RuntimeObject> objects_;
};

// An animated GIF being assembled: its logical screen and its blocks in the order added.
struct GIFZQM {
    static ClassDefinition record;
    Held screen;
    HeldList blocks;
    // An Add that failed for want of memory: the file can no longer be written as it was built.
    bool lostBlock = false;
};

// An extension (Intro 33, with Extension) or an image (Intro 44, with Picture).
struct GifBlockZQM {
    static ClassDefinition record;
    int32_t intro = 0;
    Held extension;
    Held picture;
};

// An extension: its label (Marker) and its data sub-blocks in the order added.
struct GifExtensionZQM {
    static ClassDefinition record;
    int32_t marker = 0;
    HeldList data;
    bool lostData = false;
};

// The bytes of one data sub-block, from the String or the MemoryBlock that was set last.
struct GifDataZQM {
    static ClassDefinition record;
    bool fromString = false;
    // -1 for a String no sub-block can hold: longer than 255 bytes, or no bytes for its length.
    int32_t stringLength = 0;
    uint8_t stringBytes[MaxSubBlockBytes] = {};
    Held memory;
};

// An image: Width x Height palette indexes in Data, row after row, each row Width bytes.
struct GifPictureZQM {
    static ClassDefinition record;
    Held data;
    int32_t width = 0;
    int32_t height = 0;
    Held palette;
    int32_t top = 0;
    int32_t left = 0;
    bool interlace = false;
    bool hasPalette = false;
    // Bits per index: the colour table holds 2^PaletteDepth entries, 1 to 8 bits.
    int32_t paletteDepth = 0;
};

// The logical screen: its size and the global colour table.
struct GifScreenZQM {
    static ClassDefinition record;
    int32_t width = 0;
    int32_t height = 0;
    Held palette;
    int32_t paletteDepth = 0;
    bool hasPalette = false;
};

// Up to 256 colours; entries at Count and past it are black.
struct GifPaletteZQM {
    static ClassDefinition record;
    int32_t count = 0;
    std::array<std::array<uint8_t, 3>, MaxColours> colours = {};  // red, green, blue
};

// The instance data of an object of class T, or null for nil.
template <class T>
T *instance(RuntimeObject object) {
    if (!object)
        return nullptr;
    return std::launder(
        reinterpret_cast<T *>(static_cast<char *>(object) + T::record.dataOffset));
}

// Registers every class with the runtime.
void registerClasses();

}  // namespace gifplugin
