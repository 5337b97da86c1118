// Drives the GIF plug-in the way the program does: the built plug-in loaded by the runtime from a
// folder of its own, objects made by the runtime, members bound by class and declaration.
#pragma once

#include "tempfolder.h"

#include "framework/folderitem.h"
#include "framework/memoryblock.h"
#include "framework/pluginhost.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace gifplugintest {

using framework::MemoryBlock;
using framework::Object;
using framework::PluginObject;
using framework::Ref;

using ObjectSetter = void (*)(RuntimeObject, RuntimeObject);
using IntegerSetter = void (*)(RuntimeObject, int32_t);
using StringSetter = void (*)(RuntimeObject, const char *, int32_t);
using ColourGetter = int32_t (*)(RuntimeObject, int32_t);
using ColourSetter = void (*)(RuntimeObject, int32_t, int32_t);
using SaveFunction = int32_t (*)(RuntimeObject, RuntimeObject);

// Loads the plug-in once, from a copy in a folder of its own so that no other plug-in comes along.
inline void loadPlugin() {
    // The lambda runs once for the whole process however many tests call loadPlugin; its result is
    // kept in loaded.
    static const bool loaded = [] {
        // Static so the folder outlives the lambda and stays for the rest of the process.
        static kelvarotest::TempFolder folder;
        std::filesystem::copy_file(GIFZQM_PLUGIN_PATH, folder / "libGIFZQM.so");
        framework::RuntimeInitExternalClasses(folder.path());
        // Loading counts as done only when the runtime reported no problem with any plug-in in the
        // folder.
        return framework::pluginLoadReports().empty();
    }();
    // Because loaded is kept, a failed load makes every later call throw too, without another
    // attempt.
    if (!loaded)
        throw std::runtime_error("the GIF plug-in did not load");
}

// Binds by class name and the declaration string exactly as written; Function must match the
// member's real signature, since reinterpret_cast does not check it.
template <class Function>
Function member(const char *className, const char *declaration) {
    loadPlugin();
    void *f = framework::RuntimeLoadPluginMember(className, declaration);
    // A null pointer means no member matches that declaration; throwing keeps a test from calling
    // through it.
    if (!f)
        throw std::runtime_error(std::string("no member ") + className + "." + declaration);
    return reinterpret_cast<Function>(f);
}

// A null result means the runtime knows no class by that name.
inline Ref<PluginObject> newObject(const char *className) {
    loadPlugin();
    Ref<PluginObject> object = framework::newPluginObject(className);
    if (!object)
        throw std::runtime_error(std::string("no class ") + className);
    return object;
}

// The handle comes from the Ref's object, so callers keep the Ref alive while the handle is used,
// as Kept and the temporaries in GifBuilder do.
inline RuntimeObject raw(const Ref<Object> &object) { return framework::asRuntimeObject(object.get()); }

// Every member the program binds, by the declarations it binds them with.
struct Members {
    // Every field is bound when Members is constructed, so the first call to members() loads the
    // plug-in and resolves all of them; any missing member throws there.
    ObjectSetter gifAdd = member<ObjectSetter>("GIFZQM", "Add(block as GifBlockZQM)");
    ObjectSetter gifScreen = member<ObjectSetter>("GIFZQM", "Screen.Set");
    IntegerSetter blockIntro = member<IntegerSetter>("GifBlockZQM", "Intro.Set");
    ObjectSetter blockExtension = member<ObjectSetter>("GifBlockZQM", "Extension.Set");
    ObjectSetter blockPicture = member<ObjectSetter>("GifBlockZQM", "Picture.Set");
    IntegerSetter extensionMarker = member<IntegerSetter>("GifExtensionZQM", "Marker.Set");
    ObjectSetter extensionAdd = member<ObjectSetter>("GifExtensionZQM", "Add(data as GifDataZQM)");
    StringSetter dataString = member<StringSetter>("GifDataZQM", "DataString.Set");
    ObjectSetter dataMemory = member<ObjectSetter>("GifDataZQM", "DataMemory.Set");
    ObjectSetter pictureData = member<ObjectSetter>("GifPictureZQM", "Data.Set");
    IntegerSetter pictureWidth = member<IntegerSetter>("GifPictureZQM", "Width.Set");
    IntegerSetter pictureHeight = member<IntegerSetter>("GifPictureZQM", "Height.Set");
    ObjectSetter picturePalette = member<ObjectSetter>("GifPictureZQM", "Palette.Set");
    IntegerSetter pictureTop = member<IntegerSetter>("GifPictureZQM", "Top.Set");
    IntegerSetter pictureLeft = member<IntegerSetter>("GifPictureZQM", "Left.Set");
    IntegerSetter pictureInterlace = member<IntegerSetter>("GifPictureZQM", "Interlace.Set");
    IntegerSetter pictureHasPalette = member<IntegerSetter>("GifPictureZQM", "HasPalette.Set");
    IntegerSetter picturePaletteDepth = member<IntegerSetter>("GifPictureZQM", "PaletteDepth.Set");
    IntegerSetter screenHeight = member<IntegerSetter>("GifScreenZQM", "Height.Set");
    IntegerSetter screenWidth = member<IntegerSetter>("GifScreenZQM", "Width.Set");
    ObjectSetter screenPalette = member<ObjectSetter>("GifScreenZQM", "Palette.Set");
    IntegerSetter screenPaletteDepth = member<IntegerSetter>("GifScreenZQM", "PaletteDepth.Set");
    IntegerSetter screenHasPalette = member<IntegerSetter>("GifScreenZQM", "HasPalette.Set");
    IntegerSetter paletteCount = member<IntegerSetter>("GifPaletteZQM", "Count.Set");
    ColourGetter red = member<ColourGetter>("GifPaletteZQM", "Red(index as integer) as integer");
    ColourSetter setRed =
        member<ColourSetter>("GifPaletteZQM", "Red(index as integer) as integer.Set");
    ColourSetter setGreen =
        member<ColourSetter>("GifPaletteZQM", "Green(index as integer) as integer.Set");
    ColourSetter setBlue =
        member<ColourSetter>("GifPaletteZQM", "Blue(index as integer) as integer.Set");
    // Answers an integer: saveAs takes 1 as success, and the failure tests expect 0.
    SaveFunction save =
        member<SaveFunction>("Folderitem", "SaveAsGIFZQM(data as GIFZQM) as boolean");
};

// Bound once; if construction throws, the next call tries again, as with any function-local
// static.
inline const Members &members() {
    static const Members bound;
    return bound;
}

using Colour = std::array<uint8_t, 3>;

// A colour of its own for every index and seed.
inline Colour colourFor(int seed, int i) {
    // Each part wraps modulo 256 through the cast; for seed 1 and index 2 this gives {2, 253, 39},
    // since 2 ^ 37 is 39.
    return {static_cast<uint8_t>(i * seed), static_cast<uint8_t>(255 - i),
            static_cast<uint8_t>(i ^ (seed * 37))};
}

// A palette of 256 colours, set in the program's order: Count, then red, green, blue per entry.
inline Ref<PluginObject> makePalette(int seed) {
    const Members &m = members();
    Ref<PluginObject> palette = newObject("GifPaletteZQM");
    m.paletteCount(palette->asRuntimeObject(), 256);
    for (int i = 0; i < 256; ++i) {
        const Colour c = colourFor(seed, i);
        m.setRed(palette->asRuntimeObject(), i, c[0]);
        m.setGreen(palette->asRuntimeObject(), i, c[1]);
        m.setBlue(palette->asRuntimeObject(), i, c[2]);
    }
    return palette;
}

inline Ref<MemoryBlock> blockOf(const std::vector<uint8_t> &bytes) {
    // Sized from the vector, so an empty vector gives an empty block and 65536 bytes a block of
    // 65536.
    Ref<MemoryBlock> block = MemoryBlock::New(static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), block->data());
    return block;
}

// Index bytes that differ from row to row and from column to column.
inline std::vector<uint8_t> indexesFor(int width, int height, int seed) {
    // For 4 by 3 and seed 0 this is the 12 bytes 0, 7, 14 up to 77; values past 255 wrap through
    // the cast.
    std::vector<uint8_t> bytes(static_cast<size_t>(width * height));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    return bytes;
}

// A frame as the program sets one up, field by field; a test may spoil any field.
struct Frame {
    // Ref<Object> rather than MemoryBlock, so a test can put another kind of object here, such as
    // a palette.
    Ref<Object> data;
    int32_t width = 0;
    int32_t height = 0;
    Ref<Object> palette;
    bool interlace = false;
    bool hasPalette = true;
    int32_t paletteDepth = 8;
};

// Builds a GIF object in the program's order. Like the program, it keeps no reference to the
// objects it hands on: only the GIF object holds them.
class GifBuilder {
public:
    // Each builder makes its own GIF object when constructed, before any block is added.
    Ref<PluginObject> gif = newObject("GIFZQM");

    // The application extension; loopBytes is what the program puts in its second sub-block.
    void addLoopExtension(const std::vector<uint8_t> &loopBytes) {
        const Members &m = members();
        Ref<PluginObject> id = newObject("GifDataZQM");
        // 11 is the number of characters in the identifier; the setter takes an explicit length.
        m.dataString(id->asRuntimeObject(), "NETSCAPE2.0", 11);
        Ref<PluginObject> loop = newObject("GifDataZQM");
        // The block from blockOf is a temporary that lasts only until this call returns; after
        // that only the data object's reference keeps it alive.
        m.dataMemory(loop->asRuntimeObject(), raw(blockOf(loopBytes)));
        Ref<PluginObject> extension = newObject("GifExtensionZQM");
        m.extensionAdd(extension->asRuntimeObject(), id->asRuntimeObject());
        m.extensionAdd(extension->asRuntimeObject(), loop->asRuntimeObject());
        // The marker is set after both sub-blocks here, while addExtension sets it first.
        m.extensionMarker(extension->asRuntimeObject(), 255);
        addExtensionBlock(extension);
    }

    // Sub-blocks are added in the order given; an empty list makes an extension with none.
    void addExtension(int32_t marker, const std::vector<Ref<Object>> &subBlocks) {
        Ref<PluginObject> extension = newObject("GifExtensionZQM");
        members().extensionMarker(extension->asRuntimeObject(), marker);
        for (const Ref<Object> &data : subBlocks)
            members().extensionAdd(extension->asRuntimeObject(), raw(data));
        addExtensionBlock(extension);
    }

    // A graphic control extension of 00 32 00 00 and the image, as two blocks.
    void addFrame(const Frame &frame) {
        const Members &m = members();
        Ref<PluginObject> control = newObject("GifDataZQM");
        // As in addLoopExtension, only the data object keeps this temporary block alive once the
        // call returns.
        m.dataMemory(control->asRuntimeObject(), raw(blockOf({0x00, 0x32, 0x00, 0x00})));
        // Added before the picture block, so the control extension comes first in the GIF's list
        // of blocks.
        addExtension(249, {control});

        Ref<PluginObject> picture = newObject("GifPictureZQM");
        const RuntimeObject p = picture->asRuntimeObject();
        m.pictureData(p, raw(frame.data));
        m.pictureWidth(p, frame.width);
        m.pictureHeight(p, frame.height);
        m.picturePalette(p, raw(frame.palette));
        m.pictureTop(p, 0);
        m.pictureLeft(p, 0);
        m.pictureInterlace(p, frame.interlace ? 1 : 0);
        m.pictureHasPalette(p, frame.hasPalette ? 1 : 0);
        m.picturePaletteDepth(p, frame.paletteDepth);
        Ref<PluginObject> block = newObject("GifBlockZQM");
        // 44 and 33 are the GIF image separator and extension introducer, the only two intros the
        // builder sends.
        m.blockIntro(block->asRuntimeObject(), 44);
        m.blockPicture(block->asRuntimeObject(), p);
        m.gifAdd(gif->asRuntimeObject(), block->asRuntimeObject());
    }

    void setScreen(int32_t width, int32_t height, const Ref<Object> &palette, int32_t depth = 8) {
        const Members &m = members();
        Ref<PluginObject> screen = newObject("GifScreenZQM");
        const RuntimeObject s = screen->asRuntimeObject();
        m.screenHeight(s, height);
        m.screenWidth(s, width);
        m.screenPalette(s, raw(palette));
        m.screenPaletteDepth(s, depth);
        // HasPalette is always 1 here; the caller can change only size, palette and depth.
        m.screenHasPalette(s, 1);
        m.gifScreen(gif->asRuntimeObject(), s);
    }

    bool saveAs(const std::string &path) const {
        Ref<framework::FolderItem> file = framework::GetFolderItem(path, framework::PathModeNative);
        // Only an answer of 1 counts as True; any other value makes saveAs return false.
        return members().save(raw(file), gif->asRuntimeObject()) == 1;
    }

private:
    // Wraps a finished extension in a block and appends it, so the block enters the GIF after its
    // contents are set.
    void addExtensionBlock(const Ref<PluginObject> &extension) {
        Ref<PluginObject> block = newObject("GifBlockZQM");
        members().blockIntro(block->asRuntimeObject(), 33);
        members().blockExtension(block->asRuntimeObject(), extension->asRuntimeObject());
        members().gifAdd(gif->asRuntimeObject(), block->asRuntimeObject());
    }
};

struct CloseDecoder {
    // The close status is not wanted, so nullptr is passed for it.
    void operator()(GifFileType *file) const { DGifCloseFile(file, nullptr); }
};
using Decoded = std::unique_ptr<GifFileType, CloseDecoder>;

// The whole file as giflib reads it, interlaced frames put back in row order.
inline Decoded decode(const std::string &path) {
    int error = 0;
    // On failure DGifOpenFileName returns null and sets error, whose text goes into the exception.
    Decoded file(DGifOpenFileName(path.c_str(), &error));
    if (!file)
        throw std::runtime_error("giflib cannot open " + path + ": " + GifErrorString(error));
    // DGifSlurp reads every record into memory; on failure giflib's reason is in file->Error, and
    // Decoded still closes the file.
    if (DGifSlurp(file.get()) != GIF_OK)
        throw std::runtime_error("giflib cannot read " + path + ": " +
                                 GifErrorString(file->Error));
    return file;
}

inline std::vector<Colour> coloursOf(const ColorMapObject *map) {
    std::vector<Colour> colours;
    // A null map yields an empty list, so a missing palette compares as no colours.
    for (int i = 0; map && i < map->ColorCount; ++i)
        colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    return colours;
}

// The colours makePalette sets for the same seed, in index order, for comparing with what giflib
// decodes.
inline std::vector<Colour> paletteColours(int seed) {
    std::vector<Colour> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back(colourFor(seed, i));
    return colours;
}

}  // namespace gifplugintest
