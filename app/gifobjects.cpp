// The GIF plug-in's members, called through their typed slots.
#include "gifobjects.h"

namespace kelvaro {

namespace {

// setInt and setObject fix, by their slot's type, which kind of value a setter passes, and pass
// the handle's own object from self() ahead of it.
void setInt(IntegerSetter PluginEntrypoints::*slot, const PluginHandle &object, int32_t value) {
    callMember(slot, object.self(), value);
}

void setObject(ObjectSetter PluginEntrypoints::*slot, const PluginHandle &object,
               RuntimeObject value) {
    callMember(slot, object.self(), value);
}

}  // namespace

// The count goes through the integer slot; the channel setters below take an entry index and a
// value, two integers, so they call callMember directly.
void GifPaletteZQM::setCount(int32_t count) { setInt(&PluginEntrypoints::PaletteCountSet, *this, count); }
void GifPaletteZQM::setRed(int32_t i, int32_t v) {
    callMember(&PluginEntrypoints::PaletteRedSet, self(), i, v);
}
void GifPaletteZQM::setGreen(int32_t i, int32_t v) {
    callMember(&PluginEntrypoints::PaletteGreenSet, self(), i, v);
}
void GifPaletteZQM::setBlue(int32_t i, int32_t v) {
    callMember(&PluginEntrypoints::PaletteBlueSet, self(), i, v);
}

// The bytes go as a pointer and an int32_t count, not as a terminated string.
void GifDataZQM::setDataString(std::string_view bytes) {
    callMember(&PluginEntrypoints::DataStringSet, self(), bytes.data(),
                     static_cast<int32_t>(bytes.size()));
}
// The block's object reaches the plug-in through asRuntimeObject, as the picture's data and the
// file in SaveAsGIFZQM do.
void GifDataZQM::setDataMemory(const framework::Ref<framework::MemoryBlock> &block) {
    setObject(&PluginEntrypoints::DataMemorySet, *this, framework::asRuntimeObject(block.get()));
}

void GifExtensionZQM::setMarker(int32_t label) {
    setInt(&PluginEntrypoints::ExtensionMarkerSet, *this, label);
}
// Passes the data's plug-in object from self(), so the extension gets the object, not the C++
// handle.
void GifExtensionZQM::Add(const GifDataZQM &data) {
    setObject(&PluginEntrypoints::ExtensionAdd, *this, data.self());
}

void GifPictureZQM::setData(const framework::Ref<framework::MemoryBlock> &indexes) {
    setObject(&PluginEntrypoints::PictureDataSet, *this, framework::asRuntimeObject(indexes.get()));
}
// Width and height, like top and left, each go as a single integer through setInt.
void GifPictureZQM::setWidth(int32_t v) { setInt(&PluginEntrypoints::PictureWidthSet, *this, v); }
void GifPictureZQM::setHeight(int32_t v) { setInt(&PluginEntrypoints::PictureHeightSet, *this, v); }
void GifPictureZQM::setPalette(const GifPaletteZQM &palette) {
    setObject(&PluginEntrypoints::PicturePaletteSet, *this, palette.self());
}
void GifPictureZQM::setTop(int32_t v) { setInt(&PluginEntrypoints::PictureTopSet, *this, v); }
void GifPictureZQM::setLeft(int32_t v) { setInt(&PluginEntrypoints::PictureLeftSet, *this, v); }
// Booleans go through the integer slot as 1 or 0; setHasPalette does the same.
void GifPictureZQM::setInterlace(bool v) {
    setInt(&PluginEntrypoints::PictureInterlaceSet, *this, v ? 1 : 0);
}
void GifPictureZQM::setHasPalette(bool v) {
    setInt(&PluginEntrypoints::PictureHasPaletteSet, *this, v ? 1 : 0);
}
void GifPictureZQM::setPaletteDepth(int32_t v) {
    setInt(&PluginEntrypoints::PicturePaletteDepthSet, *this, v);
}

void GifScreenZQM::setHeight(int32_t v) { setInt(&PluginEntrypoints::ScreenHeightSet, *this, v); }
void GifScreenZQM::setWidth(int32_t v) { setInt(&PluginEntrypoints::ScreenWidthSet, *this, v); }
void GifScreenZQM::setPalette(const GifPaletteZQM &palette) {
    setObject(&PluginEntrypoints::ScreenPaletteSet, *this, palette.self());
}
void GifScreenZQM::setPaletteDepth(int32_t v) {
    setInt(&PluginEntrypoints::ScreenPaletteDepthSet, *this, v);
}
void GifScreenZQM::setHasPalette(bool v) {
    setInt(&PluginEntrypoints::ScreenHasPaletteSet, *this, v ? 1 : 0);
}

// The intro is a plain integer; the extension or picture of the block is passed as its object.
void GifBlockZQM::setIntro(int32_t v) { setInt(&PluginEntrypoints::BlockIntroSet, *this, v); }
void GifBlockZQM::setExtension(const GifExtensionZQM &extension) {
    setObject(&PluginEntrypoints::BlockExtensionSet, *this, extension.self());
}
void GifBlockZQM::setPicture(const GifPictureZQM &picture) {
    setObject(&PluginEntrypoints::BlockPictureSet, *this, picture.self());
}

// Add and setScreen hand the block's or screen's object to the GIF.
void GIFZQM::Add(const GifBlockZQM &block) {
    setObject(&PluginEntrypoints::GIFAdd, *this, block.self());
}
void GIFZQM::setScreen(const GifScreenZQM &screen) {
    setObject(&PluginEntrypoints::GIFScreenSet, *this, screen.self());
}

// The file goes in as a runtime object beside the GIF's object; the member's integer result counts
// as success when it is nonzero.
bool SaveAsGIFZQM(const framework::Ref<framework::FolderItem> &file, const GIFZQM &gif) {
    return callMember(&PluginEntrypoints::SaveAsGIFZQM,
                               framework::asRuntimeObject(file.get()), gif.self()) != 0;
}

}  // namespace kelvaro
