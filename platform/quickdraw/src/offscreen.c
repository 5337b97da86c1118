/* Off-screen worlds: one allocation for the world and its pixel map, one for the pixels. Disposal
 * frees what was allocated, whatever an owner has since written into the records. */
#include "quickdraw/offscreen.h"

#include <stdlib.h>

typedef struct {
    OffscreenWorld world;
    OffscreenPixMap pixMap;
    char *pixels;
} WorldAllocation;

static int isSupportedDepth(int16_t depth) {
    return depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

GWorldPtr NewOffscreenWorld(int32_t width, int32_t height, int16_t depth) {
    if (width < 1 || height < 1 || !isSupportedDepth(depth))
        return 0;
    /* 64-bit arithmetic: a 32-bit product of these sizes can wrap. */
    const int64_t rowBytes = ((int64_t)width * (depth / 8) + 3) / 4 * 4;
    if (rowBytes > INT32_MAX)
        return 0;
    WorldAllocation *allocation = calloc(1, sizeof *allocation);
    char *pixels = calloc((size_t)height, (size_t)rowBytes);
    if (!allocation || !pixels) {
        free(allocation);
        free(pixels);
        return 0;
    }
    allocation->pixels = pixels;
    allocation->pixMap.baseAddr = pixels;
    allocation->pixMap.rowBytes = (int32_t)rowBytes;
    allocation->pixMap.pixelSize = depth;
    allocation->world.pixMap = &allocation->pixMap;
    allocation->world.width = width;
    allocation->world.height = height;
    return &allocation->world;
}

void DisposeOffscreenWorld(GWorldPtr world) {
    if (!world)
        return;
    WorldAllocation *allocation = (WorldAllocation *)world;
    free(allocation->pixels);
    free(allocation);
}

PixMapHandle GetGWorldPixMap(GWorldPtr world) {
    return world ? world->pixMap : 0;
}

int32_t LockPixels(PixMapHandle pixMap) {
    if (!pixMap || pixMap->purged)
        return 0;
    ++pixMap->lockCount;
    return 1;
}

void UnlockPixels(PixMapHandle pixMap) {
    if (pixMap && pixMap->lockCount > 0)
        --pixMap->lockCount;
}

char *GetPixBaseAddr(PixMapHandle pixMap) {
    return pixMap && !pixMap->purged ? pixMap->baseAddr : 0;
}

int32_t GetPixRowBytes(PixMapHandle pixMap) {
    return pixMap ? pixMap->rowBytes : 0;
}

int16_t GetPixDepth(PixMapHandle pixMap) {
    return pixMap ? pixMap->pixelSize : 0;
}
