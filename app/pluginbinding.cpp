// Binding the plug-in members by their declarations, and calling them with their C signatures.
#include "pluginbinding.h"

#include <type_traits>

namespace kelvaro {

namespace {

using framework::Color;
using framework::MemoryBlock;
using framework::Picture;
using framework::Ref;

// One table for the whole program, built on first use as a function-local static; every slot
// starts null, so a call through callMember before InitPluginEntrypoints raises
// NilObjectException.
PluginEntrypoints &mutableTable() {
    static PluginEntrypoints entries;
    return entries;
}

// Stores the address the runtime answered in a slot, as the slot's own signature.
template <auto Slot>
void store(PluginEntrypoints &table, void *address) {
    using Function = std::remove_reference_t<decltype(table.*Slot)>;
    // table.*Slot is an lvalue, so decltype gives a reference to the slot's pointer type; removing
    // the reference yields the exact C signature, so each table entry gets its own instantiation
    // without naming any type.
    table.*Slot = reinterpret_cast<Function>(address);
}

// A member by the class it belongs to and its declaration.
struct Binding {
    const char *className;
    // The member's declaration text; setters carry a ".Set" suffix, and the parameter list is what
    // tells overloads such as the two GetIndexOfColor apart.
    const char *declaration;
    // The store instantiation for the slot this member fills.
    void (*store)(PluginEntrypoints &table, void *address);
};

// Shared by the palette bindings and by PaletteCalculatorZQM::New, so the class that members are
// bound for is the class whose objects are made.
constexpr const char *Palette = "PaletteCalculatorZQM";

// Forty entries, one for each slot of PluginEntrypoints, none repeated, so one pass of
// InitPluginEntrypoints fills every slot; a new slot needs its own line here or it stays null.
const Binding bindings[] = {
    {Palette, "Col(i as integer) as color", store<&PluginEntrypoints::Col>},
    {Palette, "Col(i as integer) as color.Set", store<&PluginEntrypoints::ColSet>},
    {Palette, "CountColors as integer", store<&PluginEntrypoints::CountColors>},
    {Palette, "GetIndexOfColor(col as color) as integer", store<&PluginEntrypoints::GetIndexOfColor>},
    {Palette, "GetNearestIndexOfColor(col as color) as integer",
     store<&PluginEntrypoints::GetNearestIndexOfColor>},
    {Palette, "GetNearestIndexOfColor(r as integer, g as integer, b as integer) as integer",
     store<&PluginEntrypoints::GetNearestIndexOfColorRGB>},
    {Palette, "GetIndexOfColor(r as integer, g as integer, b as integer) as integer",
     store<&PluginEntrypoints::GetIndexOfColorRGB>},
    {Palette, "Transform(Pic as picture) as memoryblock", store<&PluginEntrypoints::Transform>},
    {Palette, "TransformFastDithering(Pic as picture) as memoryblock",
     store<&PluginEntrypoints::TransformFastDithering>},
    {Palette, "TransformBetterDithering(Pic as picture) as memoryblock",
     store<&PluginEntrypoints::TransformBetterDithering>},
    {Palette, "Transform(mem as memoryblock, width as integer, height as integer) as picture",
     store<&PluginEntrypoints::TransformBuffer>},
    {Palette, "CreatePicturePalette(Pic as picture) as integer",
     store<&PluginEntrypoints::CreatePicturePalette>},
    {"GIFZQM", "Add(block as GifBlockZQM)", store<&PluginEntrypoints::GIFAdd>},
    {"GIFZQM", "Screen.Set", store<&PluginEntrypoints::GIFScreenSet>},
    {"GifBlockZQM", "Intro.Set", store<&PluginEntrypoints::BlockIntroSet>},
    {"GifBlockZQM", "Extension.Set", store<&PluginEntrypoints::BlockExtensionSet>},
    {"GifBlockZQM", "Picture.Set", store<&PluginEntrypoints::BlockPictureSet>},
    {"GifExtensionZQM", "Marker.Set", store<&PluginEntrypoints::ExtensionMarkerSet>},
    {"GifExtensionZQM", "Add(data as GifDataZQM)", store<&PluginEntrypoints::ExtensionAdd>},
    {"GifDataZQM", "DataString.Set", store<&PluginEntrypoints::DataStringSet>},
    {"GifDataZQM", "DataMemory.Set", store<&PluginEntrypoints::DataMemorySet>},
    {"GifPictureZQM", "Data.Set", store<&PluginEntrypoints::PictureDataSet>},
    {"GifPictureZQM", "Width.Set", store<&PluginEntrypoints::PictureWidthSet>},
    {"GifPictureZQM", "Height.Set", store<&PluginEntrypoints::PictureHeightSet>},
    {"GifPictureZQM", "Palette.Set", store<&PluginEntrypoints::PicturePaletteSet>},
    {"GifPictureZQM", "Top.Set", store<&PluginEntrypoints::PictureTopSet>},
    {"GifPictureZQM", "Left.Set", store<&PluginEntrypoints::PictureLeftSet>},
    {"GifPictureZQM", "Interlace.Set", store<&PluginEntrypoints::PictureInterlaceSet>},
    {"GifPictureZQM", "HasPalette.Set", store<&PluginEntrypoints::PictureHasPaletteSet>},
    {"GifPictureZQM", "PaletteDepth.Set", store<&PluginEntrypoints::PicturePaletteDepthSet>},
    {"GifScreenZQM", "Height.Set", store<&PluginEntrypoints::ScreenHeightSet>},
    {"GifScreenZQM", "Width.Set", store<&PluginEntrypoints::ScreenWidthSet>},
    {"GifScreenZQM", "Palette.Set", store<&PluginEntrypoints::ScreenPaletteSet>},
    {"GifScreenZQM", "PaletteDepth.Set", store<&PluginEntrypoints::ScreenPaletteDepthSet>},
    {"GifScreenZQM", "HasPalette.Set", store<&PluginEntrypoints::ScreenHasPaletteSet>},
    {"GifPaletteZQM", "Count.Set", store<&PluginEntrypoints::PaletteCountSet>},
    {"GifPaletteZQM", "Red(index as integer) as integer.Set", store<&PluginEntrypoints::PaletteRedSet>},
    {"GifPaletteZQM", "Green(index as integer) as integer.Set",
     store<&PluginEntrypoints::PaletteGreenSet>},
    {"GifPaletteZQM", "Blue(index as integer) as integer.Set", store<&PluginEntrypoints::PaletteBlueSet>},
    {"Folderitem", "SaveAsGIFZQM(data as GIFZQM) as boolean", store<&PluginEntrypoints::SaveAsGIFZQM>},
};

// The object goes over as the raw pointer from get(); the caller's Ref keeps its reference, which
// lasts through the call since the Ref is a parameter of the calling method.
RuntimeObject borrowed(const Ref<framework::Object> &object) {
    return framework::asRuntimeObject(object.get());
}

}  // namespace

// Read-only view of the same table that InitPluginEntrypoints fills.
const PluginEntrypoints &pluginEntrypoints() { return mutableTable(); }

void InitPluginEntrypoints() {
    // Each entry writes only its own slot, so running this again looks every member up anew and
    // overwrites the earlier answers.
    for (const Binding &b : bindings)
        b.store(mutableTable(), framework::RuntimeLoadPluginMember(b.className, b.declaration));
}

PaletteCalculatorZQM PaletteCalculatorZQM::New() { return PaletteCalculatorZQM(Palette); }

// Count is a named property of the object, read without the bound table, so it does not depend on
// InitPluginEntrypoints.
int32_t PaletteCalculatorZQM::Count() { return object_->int32Property("Count"); }

void PaletteCalculatorZQM::setCount(int32_t count) { object_->setInt32Property("Count", count); }

Color PaletteCalculatorZQM::Col(int32_t i) {
    // self() is an argument, so it is evaluated before callMember checks the slot: a nil handle
    // fails there first, an unbound member only afterwards.
    return callMember(&PluginEntrypoints::Col, self(), i);
}

// The setter is the separate "Col(i as integer) as color.Set" slot, not the getter's.
void PaletteCalculatorZQM::setCol(int32_t i, Color value) {
    callMember(&PluginEntrypoints::ColSet, self(), i, value);
}

int32_t PaletteCalculatorZQM::CountColors() {
    return callMember(&PluginEntrypoints::CountColors, self());
}

int32_t PaletteCalculatorZQM::GetIndexOfColor(Color col) {
    return callMember(&PluginEntrypoints::GetIndexOfColor, self(), col);
}

// The channel form goes to its own slot, GetIndexOfColorRGB, bound from the three-integer
// declaration.
int32_t PaletteCalculatorZQM::GetIndexOfColor(int32_t r, int32_t g, int32_t b) {
    return callMember(&PluginEntrypoints::GetIndexOfColorRGB, self(), r, g, b);
}

int32_t PaletteCalculatorZQM::GetNearestIndexOfColor(Color col) {
    return callMember(&PluginEntrypoints::GetNearestIndexOfColor, self(), col);
}

int32_t PaletteCalculatorZQM::GetNearestIndexOfColor(int32_t r, int32_t g, int32_t b) {
    return callMember(&PluginEntrypoints::GetNearestIndexOfColorRGB, self(), r, g, b);
}

Ref<MemoryBlock> PaletteCalculatorZQM::Transform(const Ref<Picture> &pic) {
    // adoptResult takes over the single reference the member hands back; an answer of another
    // class is released and yields nil.
    return adoptResult<MemoryBlock>(callMember(&PluginEntrypoints::Transform, self(), borrowed(pic)));
}

Ref<MemoryBlock> PaletteCalculatorZQM::TransformFastDithering(const Ref<Picture> &pic) {
    return adoptResult<MemoryBlock>(
        callMember(&PluginEntrypoints::TransformFastDithering, self(), borrowed(pic)));
}

Ref<MemoryBlock> PaletteCalculatorZQM::TransformBetterDithering(const Ref<Picture> &pic) {
    return adoptResult<MemoryBlock>(
        callMember(&PluginEntrypoints::TransformBetterDithering, self(), borrowed(pic)));
}

Ref<Picture> PaletteCalculatorZQM::Transform(const Ref<MemoryBlock> &mem, int32_t width,
                                             int32_t height) {
    // The buffer form answers a picture, not a memory block, so it is adopted as Picture; width
    // and height go to the member as given.
    return adoptResult<Picture>(callMember(&PluginEntrypoints::TransformBuffer, self(),
                                           borrowed(mem), width, height));
}

// A plain Integer comes back, so nothing is adopted or released.
int32_t PaletteCalculatorZQM::CreatePicturePalette(const Ref<Picture> &pic) {
    return callMember(&PluginEntrypoints::CreatePicturePalette, self(), borrowed(pic));
}

}  // namespace kelvaro
