/* Off-screen pictures ("worlds") and the calls that reach their pixels, in the manner of the
 * off-screen pixel calls the palette plug-in was written against. Plain C.
 *
 * A world's pixels lie row after row, top row first, rowBytes apart; a row holds width pixels
 * back to back, then padding. By depth, one pixel is: 32 bits: bytes A, R, G, B; 24 bits: bytes
 * R, G, B; other depths: depth / 8 bytes that only their owner interprets.
 *
 * A handle is a plain pointer here: nothing on this platform moves memory behind a handle.
 * Every call accepts 0 for its handle or world and then does nothing and answers 0. */
#ifndef KELVARO_QUICKDRAW_OFFSCREEN_H
#define KELVARO_QUICKDRAW_OFFSCREEN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The pixel map of a world. */
typedef struct OffscreenPixMap {
    char *baseAddr;    /* owner: the top row's first byte; 0 when the world has no pixels */
    int32_t rowBytes;  /* owner: bytes from the start of one row to the start of the next */
    int16_t pixelSize; /* owner: bits per pixel */
    int16_t purged;    /* owner: non-zero when the pixels are gone; LockPixels then refuses
                          and GetPixBaseAddr answers 0 */
    int32_t lockCount; /* LockPixels calls not yet matched by UnlockPixels */
} OffscreenPixMap;
typedef OffscreenPixMap *PixMapHandle;

/* An off-screen picture. */
typedef struct OffscreenWorld {
    PixMapHandle pixMap; /* owner: its pixel map; 0 when it has none */
    int32_t width;       /* owner: pixels per row */
    int32_t height;      /* owner: rows */
} OffscreenWorld;
typedef OffscreenWorld *GWorldPtr;

/* A new world of width x height pixels at depth bits per pixel, its pixels all zero and each row
 * padded to a multiple of 4 bytes. 0 when a size is below 1, the depth is not one of 8, 16, 24
 * and 32, or memory is short. DisposeOffscreenWorld frees it. */
GWorldPtr NewOffscreenWorld(int32_t width, int32_t height, int16_t depth);
void DisposeOffscreenWorld(GWorldPtr world);

/* The world's pixel map, or 0. */
PixMapHandle GetGWorldPixMap(GWorldPtr world);
/* Keeps the pixels where they are until UnlockPixels; non-zero when they could be locked. */
int32_t LockPixels(PixMapHandle pixMap);
void UnlockPixels(PixMapHandle pixMap);
/* The top row's first byte, or 0 when the pixels are gone. */
char *GetPixBaseAddr(PixMapHandle pixMap);
int32_t GetPixRowBytes(PixMapHandle pixMap);
/* Bits per pixel. */
int16_t GetPixDepth(PixMapHandle pixMap);

#ifdef __cplusplus
}
#endif

#endif
