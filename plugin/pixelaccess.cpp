// Opening pictures through the runtime: GWorlds, row-table bitmaps, and conversion of any other
// kind. Invariant: at most one of the two backend flags is ever set, and neither is cleared.
#include "pixelaccess.h"

#include "runtime.h"

#include <cstring>

namespace zqm {
namespace {

// Set once the runtime showed that its pictures are GWorlds or convert into one; the bitmap
// path is then never tried.
bool gworldMode = false;
// Set once the runtime granted a row-table bitmap description; the GWorld and conversion paths
// are then skipped.
bool bitmapMode = false;

constexpr int32_t MaxPictureSide = 32767;
constexpr int32_t ConvertedDepth = 32;
// The description types a runtime may grant for pictures that are neither GWorld nor bitmap.
constexpr int32_t OtherDescriptionTypes[] = {1, 2, 3};

const char *const DrawPictureDeclaration =
    "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, h as Integer, "
    "sx as Integer = 0, sy as Integer = 0, sw as Integer = -10000, sh as Integer = -10000)";
using DrawPictureMethod = void (*)(RuntimeObject graphics, RuntimeObject image, int32_t x, int32_t y,
                                   int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                                   int32_t sh);

// ---- the runtime's bitmap record, read at its fixed byte offsets ----

struct BitmapRecord {
    int32_t firstWord, width, height, validWord;
    const unsigned char *rowTable;
};

template <typename Value>
Value valueAt(const unsigned char *bytes, size_t offset) {
    Value value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

BitmapRecord readBitmapRecord(const void *data) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    return {valueAt<int32_t>(bytes, 0), valueAt<int32_t>(bytes, RowTableWidthOffset),
            valueAt<int32_t>(bytes, RowTableHeightOffset),
            valueAt<int32_t>(bytes, RowTableValidOffset),
            valueAt<const unsigned char *>(bytes, RowTableRowsOffset)};
}

// The address of a row, from a table of pointer-sized entries.
unsigned char *rowFromTable(const unsigned char *rowTable, int64_t row) {
    return valueAt<unsigned char *>(rowTable, static_cast<size_t>(row) * sizeof(void *));
}

bool lockBitmapDescription(RuntimeObject picture, PictureDescription &description) {
    description = {};
    return runtime::lockPictureDescriptionAs(picture, &description, PictureDescriptionRowTable);
}

// ---- copying a bitmap when the runtime cannot draw ----

bool copyRows(const void *destinationData, const void *sourceData) {
    if (!destinationData || !sourceData)
        return false;
    const BitmapRecord to = readBitmapRecord(destinationData);
    const BitmapRecord from = readBitmapRecord(sourceData);
    if (to.width != from.width || to.height != from.height || to.firstWord || from.firstWord ||
        !to.rowTable || !from.rowTable)
        return false;
    const size_t rowBytes = from.width > 0 ? static_cast<size_t>(from.width) * 4 : 0;
    for (int32_t row = 0; row < from.height; ++row)
        std::memcpy(rowFromTable(to.rowTable, row), rowFromTable(from.rowTable, row), rowBytes);
    return true;
}

// Copies a whole bitmap, unscaled and at the origin only. The sizes w and h are only compared
// with sw and sh; the bitmaps' own sizes decide what is copied.
bool CopyBitmapRows(RuntimeObject destination, RuntimeObject source, int32_t x, int32_t y, int32_t w,
                    int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    if (!destination || !source || sw != w || sh != h || x || y || sx || sy)
        return false;
    PictureDescription from, to;
    if (!lockBitmapDescription(source, from))
        return false;
    bool copied = false;
    if (lockBitmapDescription(destination, to)) {
        copied = copyRows(to.data, from.data);
        runtime::unlockPictureDescription(destination);
    }
    runtime::unlockPictureDescription(source);
    runtime::pictureClearCache(destination);
    return copied;
}

// Draws the source with the Graphics object's DrawPicture, or copies it as a bitmap when the
// runtime has no such method for it.
bool DrawPictureInto(RuntimeObject graphics, RuntimeObject destination, RuntimeObject source, int32_t x,
                     int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    if (graphics && source) {
        const auto draw = reinterpret_cast<DrawPictureMethod>(
            runtime::loadObjectMethod(graphics, DrawPictureDeclaration));
        if (draw) {
            draw(graphics, source, x, y, w, h, sx, sy, sw, sh);
            return true;
        }
    }
    return CopyBitmapRows(destination, source, x, y, w, h, sx, sy, sw, sh);
}

// ---- the three ways to open ----

bool releaseDescription(RuntimeObject picture) {
    runtime::unlockPictureDescription(picture);
    return false;
}

int32_t formatOfDepth(int16_t depth) {
    return depth == 32 ? PixelFormatARGB32 : depth == 24 ? PixelFormatRGB24 : 0;
}

// The description in access is locked and of type GWorld.
bool openGWorld(PixelAccess &access, RuntimeObject picture) {
    gworldMode = true;
    const PixMapHandle pixelMap = GetGWorldPixMap(static_cast<GWorldPtr>(access.description.data));
    const int32_t format = pixelMap ? formatOfDepth(GetPixDepth(pixelMap)) : 0;
    if (!format || !LockPixels(pixelMap))
        return releaseDescription(picture);
    auto *base = reinterpret_cast<unsigned char *>(GetPixBaseAddr(pixelMap));
    if (!base) {
        UnlockPixels(pixelMap);
        return releaseDescription(picture);
    }
    runtime::lockObject(picture);
    access.pixelMap = pixelMap;
    access.pixelFormat = format;
    access.rowBytes = GetPixRowBytes(pixelMap);
    access.width = access.description.width;
    access.height = access.description.height;
    access.firstRow = access.rowPointer = base;
    access.picture = picture;
    access.row = 0;
    return true;
}

bool openBitmap(PixelAccess &access, RuntimeObject picture) {
    if (gworldMode || !lockBitmapDescription(picture, access.description))
        return false;
    bitmapMode = true;
    const PictureDescription &description = access.description;
    if (description.type != PictureDescriptionRowTable || !description.data)
        return releaseDescription(picture);
    const BitmapRecord record = readBitmapRecord(description.data);
    if (record.firstWord != 0 || !record.rowTable || record.validWord == 0)
        return releaseDescription(picture);
    runtime::lockObject(picture);
    access.pixelFormat = PixelFormatRowTable32;
    access.width = description.width;
    access.height = description.height;
    access.rowBytes = int64_t{description.width} * 4;
    access.rowTable = record.rowTable;
    access.firstRow = access.rowPointer = description.height > 0 ? rowFromTable(record.rowTable, 0) : nullptr;
    access.picture = picture;
    access.row = 0;
    return true;
}

bool describeInOtherType(RuntimeObject picture, PictureDescription &description) {
    for (int32_t type : OtherDescriptionTypes) {
        description = {};
        if (runtime::lockPictureDescriptionAs(picture, &description, type))
            return true;
    }
    return false;
}

bool openPixelAccess(PixelAccess &access, RuntimeObject picture, bool allowConvert, bool forWriting);

// Draws the picture, described in another type, into a temporary 32-bit picture and opens that
// instead; the record's reference then keeps the temporary picture alive until closing.
bool openConverted(PixelAccess &access, RuntimeObject picture, const PictureDescription &other,
                   bool forWriting) {
    gworldMode = true;
    runtime::unlockPictureDescription(picture);
    const int32_t w = other.width, h = other.height;
    if (w < 1 || h < 1)
        return false;
    const RuntimeObject temporary = runtime::newPicture(w, h, ConvertedDepth);
    if (!temporary)
        return false;
    if (const RuntimeObject graphics = runtime::pictureGraphics(temporary)) {
        // A drawing that fails leaves the temporary picture as the runtime made it; it is
        // opened all the same.
        DrawPictureInto(graphics, temporary, picture, 0, 0, w, h, 0, 0, w, h);
        runtime::unlockObject(graphics);
    }
    // Never converted again: a runtime whose new pictures need converting themselves would
    // otherwise make temporary pictures without end.
    const bool opened = openPixelAccess(access, temporary, false, forWriting);
    runtime::unlockObject(temporary);
    return opened;
}

bool openPixelAccess(PixelAccess &access, RuntimeObject picture, bool allowConvert, bool forWriting) {
    access = {};
    if (!picture)
        return false;
    access.forWriting = forWriting;
    if (!bitmapMode) {
        // The answer is not examined: the type word, cleared above, tells what was described.
        runtime::lockPictureDescription(picture, &access.description);
        if (access.description.type == PictureDescriptionGWorld)
            return openGWorld(access, picture);
        runtime::unlockPictureDescription(picture);
        PictureDescription other;
        if (allowConvert && describeInOtherType(picture, other))
            return openConverted(access, picture, other, forWriting);
    }
    return openBitmap(access, picture);
}

}  // namespace

bool OpenPictureForReading(PixelAccess &access, RuntimeObject picture) {
    return openPixelAccess(access, picture, true, false);
}

bool CreatePictureForWriting(PixelAccess &access, int32_t width, int32_t height) {
    access = {};
    if (width < 1 || height < 1 || width > MaxPictureSide || height > MaxPictureSide)
        return false;
    const RuntimeObject picture = runtime::newPicture(width, height, ConvertedDepth);
    if (!picture)
        return false;
    const bool opened = openPixelAccess(access, picture, false, true);
    runtime::unlockObject(picture);
    // Writers write width x height pixels: a picture of another size would take them past its rows.
    if (opened && (access.width != width || access.height != height)) {
        ClosePixelAccess(access);
        return false;
    }
    return opened;
}

void NextRow(PixelAccess &access) {
    ++access.row;
    if (access.row >= access.height)
        access.rowPointer = access.firstRow;
    else if (access.pixelFormat == PixelFormatRowTable32)
        access.rowPointer = rowFromTable(access.rowTable, access.row);
    else
        access.rowPointer = access.firstRow + access.row * access.rowBytes;
}

void ClosePixelAccess(PixelAccess &access) {
    if (access.pixelMap) {
        UnlockPixels(access.pixelMap);
        access.pixelMap = nullptr;
    }
    if (!access.picture)
        return;
    runtime::unlockPictureDescription(access.picture);
    if (access.forWriting)
        runtime::pictureClearCache(access.picture);
    runtime::unlockObject(access.picture);
    access.picture = nullptr;
}

RuntimeObject FinishPictureForWriting(PixelAccess &access) {
    const RuntimeObject result = access.picture;
    if (!result)
        return nullptr;
    runtime::lockObject(result);
    ClosePixelAccess(access);
    runtime::pictureClearCache(result);
    return result;
}

}  // namespace zqm
