// Writing a GIFZQM object as a GIF89a file. giflib encodes through an output function of ours into
// a temporary file beside the target, which replaces the target only when every write succeeded:
// giflib itself ignores the result of some of its writes, so the output function keeps the failure.
#include "gifwriter.h"

#include "runtime.h"

#include "atomicfile.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace gifplugin {
namespace {

constexpr int32_t ExtensionIntroducer = 0x21;
constexpr int32_t ImageSeparator = 0x2C;
// Sizes and positions are 16-bit fields of the file.
constexpr int32_t MaxCoordinate = 65535;
// Bits per primary colour: the palettes hold 8-bit components.
constexpr int ColourResolution = 8;
constexpr int BackgroundIndex = 0;

// The application extension whose second sub-block says how often the animation plays.
constexpr std::string_view LoopExtensionId = "NETSCAPE2.0";
// Sub-block id 1, then the loop count as 16 bits little-endian; 0 loops forever.
constexpr uint8_t LoopForever[] = {1, 0, 0};

bool isSize(int32_t n) { return n >= 1 && n <= MaxCoordinate; }
bool isPosition(int32_t n) { return n >= 0 && n <= MaxCoordinate; }

// giflib's output function: it writes into the atomic file and answers the count written, or 0
// from the first failure on.
int writeToFile(GifFileType *encoder, const GifByteType *bytes, int length) {
    auto *file = static_cast<atomicfile::AtomicFile *>(encoder->UserData);
    if (length < 0 || !file->write(bytes, static_cast<size_t>(length)))
        return 0;
    return length;
}

// Closes an encoder that is given up on: the file it wrote into is removed, whatever this answers.
struct AbandonEncoder {
    void operator()(GifFileType *encoder) const { EGifCloseFile(encoder, nullptr); }
};
using Encoder = std::unique_ptr<GifFileType, AbandonEncoder>;

struct FreeColourMap {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, FreeColourMap>;

// The colour table of 2^depth entries from palette, or none (table stays nil) when hasPalette is
// False. False when there can be none: no palette, a depth outside 1..8, or no memory.
bool colourTable(bool hasPalette, RuntimeObject palette, int32_t depth, ColourMap &table) {
    if (!hasPalette)
        return true;
    const GifPaletteZQM *p = instance<GifPaletteZQM>(palette);
    if (!p || depth < 1 || depth > 8)
        return false;
    GifColorType colours[MaxColours];
    for (size_t i = 0; i < p->colours.size(); ++i)
        colours[i] = {p->colours[i][0], p->colours[i][1], p->colours[i][2]};
    table.reset(GifMakeMapObject(1 << depth, colours));
    return table != nullptr;
}

std::optional<std::span<const uint8_t>> subBlockBytes(const GifDataZQM &data) {
    if (!data.fromString)
        return runtime::memoryBlockBytes(data.memory.get());
    if (data.stringLength < 0)
        return std::nullopt;
    return std::span<const uint8_t>(data.stringBytes, static_cast<size_t>(data.stringLength));
}

bool putExtension(GifFileType *encoder, const GifExtensionZQM *extension) {
    if (!extension || extension->lostData || extension->marker < 0 || extension->marker > 255)
        return false;
    if (EGifPutExtensionLeader(encoder, extension->marker) != GIF_OK)
        return false;
    const std::span<const RuntimeObject> data = extension->data.items();
    bool loopExtension = false;
    for (size_t i = 0; i < data.size(); ++i) {
        std::optional<std::span<const uint8_t>> bytes;
        if (i == 1 && loopExtension)
            bytes = std::span<const uint8_t>(LoopForever);
        else
            bytes = subBlockBytes(*instance<GifDataZQM>(data[i]));
        if (!bytes || bytes->empty() || bytes->size() > MaxSubBlockBytes)
            return false;
        if (i == 0)
            loopExtension = extension->marker == APPLICATION_EXT_FUNC_CODE &&
                            std::ranges::equal(*bytes, LoopExtensionId, {}, {},
                                               [](char c) { return static_cast<uint8_t>(c); });
        if (EGifPutExtensionBlock(encoder, static_cast<int>(bytes->size()), bytes->data()) !=
            GIF_OK)
            return false;
    }
    return EGifPutExtensionTrailer(encoder) == GIF_OK;
}

struct RowPass {
    size_t first;
    size_t step;
};
constexpr RowPass sequentialRows[] = {{0, 1}};
// Every 8th row from row 0, every 8th from 4, every 4th from 2, every 2nd from 1.
constexpr RowPass interlacedRows[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

bool putImage(GifFileType *encoder, const GifPictureZQM *picture) {
    if (!picture || !isSize(picture->width) || !isSize(picture->height) ||
        !isPosition(picture->left) || !isPosition(picture->top))
        return false;
    ColourMap localTable;
    if (!colourTable(picture->hasPalette, picture->palette.get(), picture->paletteDepth,
                     localTable))
        return false;
    const size_t width = static_cast<size_t>(picture->width);
    const size_t height = static_cast<size_t>(picture->height);
    const std::optional<std::span<const uint8_t>> indexes =
        runtime::memoryBlockBytes(picture->data.get());
    if (!indexes || indexes->size() < width * height)
        return false;
    if (EGifPutImageDesc(encoder, picture->left, picture->top, picture->width, picture->height,
                         picture->interlace, localTable.get()) != GIF_OK)
        return false;
    // giflib masks the indexes of a line in place, so each row is copied out of the caller's block.
    std::vector<GifPixelType> line(width);
    const std::span<const RowPass> passes =
        picture->interlace ? std::span<const RowPass>(interlacedRows)
                           : std::span<const RowPass>(sequentialRows);
    for (const RowPass &pass : passes) {
        for (size_t y = pass.first; y < height; y += pass.step) {
            const auto row = indexes->subspan(y * width, width);
            std::copy(row.begin(), row.end(), line.begin());
            if (EGifPutLine(encoder, line.data(), picture->width) != GIF_OK)
                return false;
        }
    }
    return true;
}

bool putBlock(GifFileType *encoder, const GifBlockZQM &block) {
    switch (block.intro) {
    case ExtensionIntroducer:
        return putExtension(encoder, instance<GifExtensionZQM>(block.extension.get()));
    case ImageSeparator:
        return putImage(encoder, instance<GifPictureZQM>(block.picture.get()));
    default:
        return false;
    }
}

}  // namespace

bool writeGif(const char *path, const GIFZQM &gif) {
    const GifScreenZQM *screen = instance<GifScreenZQM>(gif.screen.get());
    if (!path || !*path || gif.lostBlock || !screen || !isSize(screen->width) ||
        !isSize(screen->height))
        return false;
    ColourMap globalTable;
    if (!colourTable(screen->hasPalette, screen->palette.get(), screen->paletteDepth, globalTable))
        return false;

    // The file outlives the encoder, whose close still writes into it.
    atomicfile::AtomicFile file(path);
    if (!file.created())
        return false;
    int error = 0;
    Encoder encoder(EGifOpen(&file, writeToFile, &error));
    if (!encoder)
        return false;
    // giflib stamps "GIF87a" unless told otherwise, and extensions need GIF89a.
    EGifSetGifVersion(encoder.get(), true);
    if (EGifPutScreenDesc(encoder.get(), screen->width, screen->height, ColourResolution,
                          BackgroundIndex, globalTable.get()) != GIF_OK)
        return false;
    for (RuntimeObject block : gif.blocks.items())
        if (!putBlock(encoder.get(), *instance<GifBlockZQM>(block)))
            return false;
    if (EGifCloseFile(encoder.release(), &error) != GIF_OK)
        return false;
    return file.commit();
}

}  // namespace gifplugin
