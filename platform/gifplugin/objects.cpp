// The GIF plug-in's classes: counted references, the member functions the runtime calls, the
// class records, and the entry that registers them. Nothing throws out of a member function.
#include "gifwriter.h"
#include "objects.h"
#include "runtime.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace gifplugin {

// The reference to the new object is taken before the old one is dropped: swapping in the new
// pointer first and then unlocking the old one keeps both counts right, and neither may be nil
// since the runtime wrappers skip nil.
void Held::set(RuntimeObject object) {
    // The new reference is taken first, so that setting the same object again cannot free it.
    runtime::lockObject(object);
    runtime::unlockObject(std::exchange(object_, object));
}

// Drops the one reference each appended object holds, so an object appended twice is held, and
// released, twice.
HeldList::~HeldList() {
    for (RuntimeObject object : objects_)
        runtime::unlockObject(object);
}

bool HeldList::append(RuntimeObject object) {
    // The slot is made before the reference is taken: if push_back throws, no reference is left
    // without an entry that would drop it later.
    try {
        objects_.push_back(object);
    } catch (const std::exception &) {
        return false;
    }
    runtime::lockObject(object);
    return true;
}

namespace {

// A reference to the instance data of the object the runtime passes as the first argument of a
// member.
template <class T>
T &self(RuntimeObject object) {
    return *instance<T>(object);
}

// Nil adds nothing: there is no block or sub-block to write for it.
void gifAdd(RuntimeObject gif, RuntimeObject block) {
    // A block that could not be appended is not retried; lostBlock is never cleared, so writeGif
    // refuses this GIFZQM even if later Adds succeed.
    GIFZQM &g = self<GIFZQM>(gif);
    if (block && !g.blocks.append(block))
        g.lostBlock = true;
}

void gifScreenSet(RuntimeObject gif, RuntimeObject screen) { self<GIFZQM>(gif).screen.set(screen); }

void blockIntroSet(RuntimeObject block, int32_t intro) { self<GifBlockZQM>(block).intro = intro; }

void blockExtensionSet(RuntimeObject block, RuntimeObject extension) {
    self<GifBlockZQM>(block).extension.set(extension);
}

void blockPictureSet(RuntimeObject block, RuntimeObject picture) {
    self<GifBlockZQM>(block).picture.set(picture);
}

void extensionMarkerSet(RuntimeObject extension, int32_t marker) {
    self<GifExtensionZQM>(extension).marker = marker;
}

void extensionAdd(RuntimeObject extension, RuntimeObject data) {
    // Same rule as gifAdd: a lost sub-block sets lostData, which makes putExtension fail, so the
    // extension is never written with a gap in its data.
    GifExtensionZQM &e = self<GifExtensionZQM>(extension);
    if (data && !e.data.append(data))
        e.lostData = true;
}

void dataStringSet(RuntimeObject data, const char *bytes, int32_t length) {
    GifDataZQM &d = self<GifDataZQM>(data);
    // Releasing the memory block first leaves the string as this object's only bytes;
    // dataMemorySet, the other way round, keeps the old string bytes but clears fromString, so
    // they are ignored.
    d.memory.set(nullptr);
    d.fromString = true;
    // Example: length 300, or null bytes with length 5, gives stringLength -1 and copies nothing;
    // length 0 fits and copies nothing, and putExtension later rejects that as an empty sub-block.
    const bool fits = length >= 0 && length <= MaxSubBlockBytes && (bytes || length == 0);
    d.stringLength = fits ? length : -1;
    if (fits && length > 0)
        std::memcpy(d.stringBytes, bytes, static_cast<size_t>(length));
}

void dataMemorySet(RuntimeObject data, RuntimeObject block) {
    GifDataZQM &d = self<GifDataZQM>(data);
    d.fromString = false;
    d.memory.set(block);
}

void pictureDataSet(RuntimeObject picture, RuntimeObject block) {
    self<GifPictureZQM>(picture).data.set(block);
}

void pictureWidthSet(RuntimeObject picture, int32_t width) {
    self<GifPictureZQM>(picture).width = width;
}

void pictureHeightSet(RuntimeObject picture, int32_t height) {
    self<GifPictureZQM>(picture).height = height;
}

void picturePaletteSet(RuntimeObject picture, RuntimeObject palette) {
    self<GifPictureZQM>(picture).palette.set(palette);
}

void pictureTopSet(RuntimeObject picture, int32_t top) { self<GifPictureZQM>(picture).top = top; }

void pictureLeftSet(RuntimeObject picture, int32_t left) { self<GifPictureZQM>(picture).left = left; }

void pictureInterlaceSet(RuntimeObject picture, int32_t interlace) {
    self<GifPictureZQM>(picture).interlace = interlace != 0;
}

void pictureHasPaletteSet(RuntimeObject picture, int32_t hasPalette) {
    self<GifPictureZQM>(picture).hasPalette = hasPalette != 0;
}

void picturePaletteDepthSet(RuntimeObject picture, int32_t depth) {
    self<GifPictureZQM>(picture).paletteDepth = depth;
}

void screenHeightSet(RuntimeObject screen, int32_t height) {
    self<GifScreenZQM>(screen).height = height;
}

void screenWidthSet(RuntimeObject screen, int32_t width) { self<GifScreenZQM>(screen).width = width; }

void screenPaletteSet(RuntimeObject screen, RuntimeObject palette) {
    self<GifScreenZQM>(screen).palette.set(palette);
}

void screenPaletteDepthSet(RuntimeObject screen, int32_t depth) {
    self<GifScreenZQM>(screen).paletteDepth = depth;
}

void screenHasPaletteSet(RuntimeObject screen, int32_t hasPalette) {
    self<GifScreenZQM>(screen).hasPalette = hasPalette != 0;
}

void paletteCountSet(RuntimeObject palette, int32_t count) {
    GifPaletteZQM &p = self<GifPaletteZQM>(palette);
    // Example: a Count of 300 keeps 256 entries and the fill clears none; a Count of -4 keeps none
    // and clears all 256.
    p.count = std::clamp(count, 0, MaxColours);
    // A count that grows again must not bring back colours from before it shrank.
    std::fill(p.colours.begin() + p.count, p.colours.end(), std::array<uint8_t, 3>{});
}

// Component C (0 red, 1 green, 2 blue) of entry index; 0 for an index outside the table.
template <int C>
int32_t colourGet(RuntimeObject palette, int32_t index) {
    const GifPaletteZQM &p = self<GifPaletteZQM>(palette);
    // Example: with Count 2, Red(1) answers entry 1's red, while Red(2) and Red(-1) answer 0.
    return index >= 0 && index < p.count ? p.colours[static_cast<size_t>(index)][C] : 0;
}

// An index outside the table changes nothing; a value outside 0..255 is clamped to it.
template <int C>
void colourSet(RuntimeObject palette, int32_t index, int32_t value) {
    GifPaletteZQM &p = self<GifPaletteZQM>(palette);
    // Example: Green set to 300 stores 255 and -7 stores 0; with Count 0 no index passes, so Count
    // must be set before any colour.
    if (index >= 0 && index < p.count)
        p.colours[static_cast<size_t>(index)][C] = static_cast<uint8_t>(std::clamp(value, 0, 255));
}

int32_t saveAsGIF(RuntimeObject file, RuntimeObject gif) {
    // A nil file or gif, or a runtime without the path entry point, answers 0 (False) without
    // touching the disk.
    const char *path = runtime::folderItemPath(file);
    const GIFZQM *g = instance<GIFZQM>(gif);
    if (!path || !g)
        return 0;
    // An exception out of writeGif, such as a failed allocation of its row buffer, becomes False
    // instead of leaving a function the runtime calls.
    try {
        return writeGif(path, *g) ? 1 : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

template <class Function>
void *function(Function f) {
    // Every function reaches the records as an untyped pointer, so nothing checks it against the
    // signature listed in objects.h; each one here must keep exactly that signature.
    return reinterpret_cast<void *>(f);
}

// A property the runtime reaches by name through its setter only.
PropertyDefinition writeOnly(const char *name, const char *type, void *setter) {
    // Name and type are the strings the runtime binds by; every slot but the setter stays null or
    // zero.
    return {nullptr, name, type, 0, nullptr, setter, 0, {nullptr, nullptr, nullptr}};
}

template <class T>
void construct(RuntimeObject object) {
    // Builds T at the same offset that instance<T> reads, so the object's storage starts with the
    // defaults declared in objects.h.
    new (static_cast<char *>(object) + T::record.dataOffset) T();
}

template <class T>
void destruct(RuntimeObject object) {
    // Runs T's destructor in place, which drops every counted reference its Held and HeldList
    // members still hold; the storage itself stays the runtime's.
    instance<T>(object)->~T();
}

ClassDefinition classRecord(const char *name, int32_t dataSize,
                                void (*constructor)(RuntimeObject), void (*destructor)(RuntimeObject),
                                std::span<PropertyDefinition> properties,
                                std::span<MethodDefinition> methods) {
    // Value-initialised, so every field not set below, dataOffset included, starts at zero.
    ClassDefinition d{};
    d.version = 9;
    d.name = name;
    // Rounds up to a multiple of 16: 20 becomes 32, 32 stays 32, and the FolderItem record's 0
    // stays 0.
    d.dataSize = (dataSize + 15) / 16 * 16;
    d.constructor = constructor;
    d.destructor = destructor;
    // An empty table goes to the runtime as null with a count of 0.
    d.properties = properties.empty() ? nullptr : properties.data();
    d.propertyCount = static_cast<int32_t>(properties.size());
    d.methods = methods.empty() ? nullptr : methods.data();
    d.methodCount = static_cast<int32_t>(methods.size());
    return d;
}

template <class T>
ClassDefinition classRecord(const char *name, std::span<PropertyDefinition> properties,
                                std::span<MethodDefinition> methods) {
    return classRecord(name, static_cast<int32_t>(sizeof(T)), construct<T>, destruct<T>,
                       properties, methods);
}

// The tables are not const because the records keep non-const pointers into them; at namespace
// scope they stay valid as long as the records.
PropertyDefinition gifProperties[] = {
    writeOnly("Screen", "GifScreenZQM", function(gifScreenSet)),
};
MethodDefinition gifMethods[] = {
    {function(gifAdd), nullptr, "Add(block as GifBlockZQM)", 0},
};

PropertyDefinition blockProperties[] = {
    writeOnly("Intro", "Integer", function(blockIntroSet)),
    writeOnly("Extension", "GifExtensionZQM", function(blockExtensionSet)),
    writeOnly("Picture", "GifPictureZQM", function(blockPictureSet)),
};

PropertyDefinition extensionProperties[] = {
    writeOnly("Marker", "Integer", function(extensionMarkerSet)),
};
MethodDefinition extensionMethods[] = {
    {function(extensionAdd), nullptr, "Add(data as GifDataZQM)", 0},
};

PropertyDefinition dataProperties[] = {
    writeOnly("DataString", "String", function(dataStringSet)),
    writeOnly("DataMemory", "MemoryBlock", function(dataMemorySet)),
};

PropertyDefinition pictureProperties[] = {
    writeOnly("Data", "MemoryBlock", function(pictureDataSet)),
    writeOnly("Width", "Integer", function(pictureWidthSet)),
    writeOnly("Height", "Integer", function(pictureHeightSet)),
    writeOnly("Palette", "GifPaletteZQM", function(picturePaletteSet)),
    writeOnly("Top", "Integer", function(pictureTopSet)),
    writeOnly("Left", "Integer", function(pictureLeftSet)),
    writeOnly("Interlace", "Boolean", function(pictureInterlaceSet)),
    writeOnly("HasPalette", "Boolean", function(pictureHasPaletteSet)),
    writeOnly("PaletteDepth", "Integer", function(picturePaletteDepthSet)),
};

PropertyDefinition screenProperties[] = {
    writeOnly("Height", "Integer", function(screenHeightSet)),
    writeOnly("Width", "Integer", function(screenWidthSet)),
    writeOnly("Palette", "GifPaletteZQM", function(screenPaletteSet)),
    writeOnly("PaletteDepth", "Integer", function(screenPaletteDepthSet)),
    writeOnly("HasPalette", "Boolean", function(screenHasPaletteSet)),
};

PropertyDefinition paletteProperties[] = {
    writeOnly("Count", "Integer", function(paletteCountSet)),
};
// Each colour pairs a getter with a setter that the runtime calls with the index and then the
// value.
MethodDefinition paletteMethods[] = {
    {function(colourGet<0>), function(colourSet<0>), "Red(index as integer) as integer", 0},
    {function(colourGet<1>), function(colourSet<1>), "Green(index as integer) as integer", 0},
    {function(colourGet<2>), function(colourSet<2>), "Blue(index as integer) as integer", 0},
};

// The runtime's FolderItem, extended: its member receives the FolderItem object itself.
MethodDefinition folderItemMethods[] = {
    {function(saveAsGIF), nullptr, "SaveAsGIFZQM(data as GIFZQM) as boolean", 0},
};
// A data size of 0 and no constructor or destructor: no instance data is placed in FolderItem
// objects.
ClassDefinition folderItemRecord =
    classRecord("Folderitem", 0, nullptr, nullptr, {}, folderItemMethods);

}  // namespace

ClassDefinition GIFZQM::record = classRecord<GIFZQM>("GIFZQM", gifProperties, gifMethods);
ClassDefinition GifBlockZQM::record =
    classRecord<GifBlockZQM>("GifBlockZQM", blockProperties, {});
ClassDefinition GifExtensionZQM::record =
    classRecord<GifExtensionZQM>("GifExtensionZQM", extensionProperties, extensionMethods);
ClassDefinition GifDataZQM::record = classRecord<GifDataZQM>("GifDataZQM", dataProperties, {});
ClassDefinition GifPictureZQM::record =
    classRecord<GifPictureZQM>("GifPictureZQM", pictureProperties, {});
ClassDefinition GifScreenZQM::record =
    classRecord<GifScreenZQM>("GifScreenZQM", screenProperties, {});
ClassDefinition GifPaletteZQM::record =
    classRecord<GifPaletteZQM>("GifPaletteZQM", paletteProperties, paletteMethods);

// PluginMain calls this only after resolve has found the registration entry point, which
// registerClass does not check.
void registerClasses() {
    for (ClassDefinition *record :
         {&GIFZQM::record, &GifBlockZQM::record, &GifExtensionZQM::record, &GifDataZQM::record,
          &GifPictureZQM::record, &GifScreenZQM::record, &GifPaletteZQM::record,
          &folderItemRecord})
        runtime::registerClass(record);
}

}  // namespace gifplugin

extern "C" __attribute__((visibility("default"))) void
PluginMain(EntryPointResolver resolver) {
    // When a required entry point is missing, no class is registered and the plug-in adds nothing
    // to the runtime.
    if (gifplugin::runtime::resolve(resolver))
        gifplugin::registerClasses();
}
