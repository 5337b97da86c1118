// Binding the plug-in members by their declarations, and calling them with their C signatures.
#include "pluginbinding.h"

namespace kelvaro {

namespace {

using framework::Color;
using framework::MemoryBlock;
using framework::Picture;
using framework::Ref;

PluginEntrypoints &mutableTable() {
    static PluginEntrypoints entries;
    return entries;
}

// A member by the class it belongs to and its declaration.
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
    {"GIFZQM", "Add(block as GifBlockZQM)", &PluginEntrypoints::GIFAdd},
    {"GIFZQM", "Screen.Set", &PluginEntrypoints::GIFScreenSet},
    {"GifBlockZQM", "Intro.Set", &PluginEntrypoints::BlockIntroSet},
    {"GifBlockZQM", "Extension.Set", &PluginEntrypoints::BlockExtensionSet},
    {"GifBlockZQM", "Picture.Set", &PluginEntrypoints::BlockPictureSet},
    {"GifExtensionZQM", "Marker.Set", &PluginEntrypoints::ExtensionMarkerSet},
    {"GifExtensionZQM", "Add(data as GifDataZQM)", &PluginEntrypoints::ExtensionAdd},
    {"GifDataZQM", "DataString.Set", &PluginEntrypoints::DataStringSet},
    {"GifDataZQM", "DataMemory.Set", &PluginEntrypoints::DataMemorySet},
    {"GifPictureZQM", "Data.Set", &PluginEntrypoints::PictureDataSet},
    {"GifPictureZQM", "Width.Set", &PluginEntrypoints::PictureWidthSet},
    {"GifPictureZQM", "Height.Set", &PluginEntrypoints::PictureHeightSet},
    {"GifPictureZQM", "Palette.Set", &PluginEntrypoints::PicturePaletteSet},
    {"GifPictureZQM", "Top.Set", &PluginEntrypoints::PictureTopSet},
    {"GifPictureZQM", "Left.Set", &PluginEntrypoints::PictureLeftSet},
    {"GifPictureZQM", "Interlace.Set", &PluginEntrypoints::PictureInterlaceSet},
    {"GifPictureZQM", "HasPalette.Set", &PluginEntrypoints::PictureHasPaletteSet},
    {"GifPictureZQM", "PaletteDepth.Set", &PluginEntrypoints::PicturePaletteDepthSet},
    {"GifScreenZQM", "Height.Set", &PluginEntrypoints::ScreenHeightSet},
    {"GifScreenZQM", "Width.Set", &PluginEntrypoints::ScreenWidthSet},
    {"GifScreenZQM", "Palette.Set", &PluginEntrypoints::ScreenPaletteSet},
    {"GifScreenZQM", "PaletteDepth.Set", &PluginEntrypoints::ScreenPaletteDepthSet},
    {"GifScreenZQM", "HasPalette.Set", &PluginEntrypoints::ScreenHasPaletteSet},
    {"GifPaletteZQM", "Count.Set", &PluginEntrypoints::PaletteCountSet},
    {"GifPaletteZQM", "Red(index as integer) as integer.Set", &PluginEntrypoints::PaletteRedSet},
    {"GifPaletteZQM", "Green(index as integer) as integer.Set",
     &PluginEntrypoints::PaletteGreenSet},
    {"GifPaletteZQM", "Blue(index as integer) as integer.Set", &PluginEntrypoints::PaletteBlueSet},
    {"Folderitem", "SaveAsGIFZQM(data as GIFZQM) as boolean", &PluginEntrypoints::SaveAsGIFZQM},
};

REALobject borrowed(const Ref<framework::Object> &object) {
    return framework::asREALobject(object.get());
}

}  // namespace

const PluginEntrypoints &pluginEntrypoints() { return mutableTable(); }

void InitPluginEntrypoints() {
    for (const Binding &b : bindings)
        mutableTable().*b.slot = framework::RuntimeLoadPluginMember(b.className, b.declaration);
}

PaletteCalculatorZQM PaletteCalculatorZQM::New() { return PaletteCalculatorZQM(Palette); }

int32_t PaletteCalculatorZQM::Count() { return object_->int32Property("Count"); }

void PaletteCalculatorZQM::setCount(int32_t count) { object_->setInt32Property("Count", count); }

Color PaletteCalculatorZQM::Col(int32_t i) {
    return callMember<Color>(&PluginEntrypoints::Col, self(), i);
}

void PaletteCalculatorZQM::setCol(int32_t i, Color value) {
    callMember<void>(&PluginEntrypoints::ColSet, self(), i, value);
}

int32_t PaletteCalculatorZQM::CountColors() {
    return callMember<int32_t>(&PluginEntrypoints::CountColors, self());
}

int32_t PaletteCalculatorZQM::GetIndexOfColor(Color col) {
    return callMember<int32_t>(&PluginEntrypoints::GetIndexOfColor, self(), col);
}

int32_t PaletteCalculatorZQM::GetIndexOfColor(int32_t r, int32_t g, int32_t b) {
    return callMember<int32_t>(&PluginEntrypoints::GetIndexOfColorRGB, self(), r, g, b);
}

int32_t PaletteCalculatorZQM::GetNearestIndexOfColor(Color col) {
    return callMember<int32_t>(&PluginEntrypoints::GetNearestIndexOfColor, self(), col);
}

int32_t PaletteCalculatorZQM::GetNearestIndexOfColor(int32_t r, int32_t g, int32_t b) {
    return callMember<int32_t>(&PluginEntrypoints::GetNearestIndexOfColorRGB, self(), r, g, b);
}

Ref<MemoryBlock> PaletteCalculatorZQM::Transform(const Ref<Picture> &pic) {
    return adoptResult<MemoryBlock>(callMember<REALobject>(&PluginEntrypoints::Transform, self(), borrowed(pic)));
}

Ref<MemoryBlock> PaletteCalculatorZQM::TransformFastDithering(const Ref<Picture> &pic) {
    return adoptResult<MemoryBlock>(
        callMember<REALobject>(&PluginEntrypoints::TransformFastDithering, self(), borrowed(pic)));
}

Ref<MemoryBlock> PaletteCalculatorZQM::TransformBetterDithering(const Ref<Picture> &pic) {
    return adoptResult<MemoryBlock>(
        callMember<REALobject>(&PluginEntrypoints::TransformBetterDithering, self(), borrowed(pic)));
}

Ref<Picture> PaletteCalculatorZQM::Transform(const Ref<MemoryBlock> &mem, int32_t width,
                                             int32_t height) {
    return adoptResult<Picture>(callMember<REALobject>(&PluginEntrypoints::TransformBuffer, self(),
                                           borrowed(mem), width, height));
}

int32_t PaletteCalculatorZQM::CreatePicturePalette(const Ref<Picture> &pic) {
    return callMember<int32_t>(&PluginEntrypoints::CreatePicturePalette, self(), borrowed(pic));
}

}  // namespace kelvaro
