// Typed handles for the GIF plug-in's classes, calling their bound members. Each handle holds one
// reference to its object; an object stored in another lives on there.
#pragma once

#include "pluginbinding.h"

#include "framework/folderitem.h"
#include "framework/memoryblock.h"

#include <string_view>

namespace kelvaro {

// Each handle class inherits PluginHandle's constructors privately, so New is the only way to make
// a new one; it passes the handle's own class name to the PluginHandle constructor.
class GifPaletteZQM : public PluginHandle {
public:
    static GifPaletteZQM New() { return GifPaletteZQM("GifPaletteZQM"); }
    // setRed, setGreen and setBlue each set one channel of the palette entry at index.
    void setCount(int32_t count);
    void setRed(int32_t index, int32_t value);
    void setGreen(int32_t index, int32_t value);
    void setBlue(int32_t index, int32_t value);

private:
    using PluginHandle::PluginHandle;
};

class GifDataZQM : public PluginHandle {
public:
    static GifDataZQM New() { return GifDataZQM("GifDataZQM"); }
    // The data comes either as bytes from a view or as a memory block.
    void setDataString(std::string_view bytes);
    void setDataMemory(const framework::Ref<framework::MemoryBlock> &block);

private:
    using PluginHandle::PluginHandle;
};

class GifExtensionZQM : public PluginHandle {
public:
    static GifExtensionZQM New() { return GifExtensionZQM("GifExtensionZQM"); }
    void setMarker(int32_t label);
    // Add passes the data's object to the extension; setMarker passes label as an integer.
    void Add(const GifDataZQM &data);

private:
    using PluginHandle::PluginHandle;
};

class GifPictureZQM : public PluginHandle {
public:
    static GifPictureZQM New() { return GifPictureZQM("GifPictureZQM"); }
    // setData takes the memory block named indexes; the palette is passed as its object and the
    // flags as integers.
    void setData(const framework::Ref<framework::MemoryBlock> &indexes);
    void setWidth(int32_t width);
    void setHeight(int32_t height);
    void setPalette(const GifPaletteZQM &palette);
    void setTop(int32_t top);
    void setLeft(int32_t left);
    void setInterlace(bool interlace);
    void setHasPalette(bool hasPalette);
    void setPaletteDepth(int32_t depth);

private:
    using PluginHandle::PluginHandle;
};

class GifScreenZQM : public PluginHandle {
public:
    // The screen's size and palette setters mirror the picture's, without position or interlace.
    static GifScreenZQM New() { return GifScreenZQM("GifScreenZQM"); }
    void setHeight(int32_t height);
    void setWidth(int32_t width);
    void setPalette(const GifPaletteZQM &palette);
    void setPaletteDepth(int32_t depth);
    void setHasPalette(bool hasPalette);

private:
    using PluginHandle::PluginHandle;
};

class GifBlockZQM : public PluginHandle {
public:
    static GifBlockZQM New() { return GifBlockZQM("GifBlockZQM"); }
    // setIntro takes an integer; the extension and the picture are handed over as their objects.
    void setIntro(int32_t introducer);
    void setExtension(const GifExtensionZQM &extension);
    void setPicture(const GifPictureZQM &picture);

private:
    using PluginHandle::PluginHandle;
};

class GIFZQM : public PluginHandle {
public:
    static GIFZQM New() { return GIFZQM("GIFZQM"); }
    // Blocks are handed over with Add; SaveAsGIFZQM below writes the whole GIFZQM to a file.
    void Add(const GifBlockZQM &block);
    void setScreen(const GifScreenZQM &screen);

private:
    using PluginHandle::PluginHandle;
};

// Writes gif to file; true when written.
bool SaveAsGIFZQM(const framework::Ref<framework::FolderItem> &file, const GIFZQM &gif);

}  // namespace kelvaro
