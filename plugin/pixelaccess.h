// Direct row access to the runtime's pictures, whatever backend keeps them: an off-screen world
// (GWorld) of depth 32 or 24, the runtime's row-table bitmap, or any other kind, drawn once into a
// temporary 32-bit picture. The first picture that shows the backend settles it for the process.
//
// Use: open (OpenPictureForReading, or CreatePictureForWriting); for each of the height rows,
// read or write width pixels from rowPointer on, then NextRow; close (ClosePixelAccess, or
// FinishPictureForWriting). A failed open holds nothing and needs no close.
#pragma once

#include "quickdraw/offscreen.h"
#include "pluginapi.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zqm {

// How the pixels of a row lie in memory, left to right, back to back.
enum PixelFormat : int32_t {
    PixelFormatRowTable32 = 8,  // the runtime's bitmap: little-endian words 0xAARRGGBB (bytes B, G,
                                // R, A); each row's address comes from the row table
    PixelFormatRGB24 = 12,      // a GWorld of depth 24: bytes R, G, B; rows rowBytes apart
    PixelFormatARGB32 = 13,     // a GWorld of depth 32: bytes A, R, G, B; rows rowBytes apart
};

// One open picture, owned by the member call that opened it. While open it holds a reference to
// the picture and keeps the picture's description (and a GWorld's pixels) locked.
struct PixelAccess {
    int64_t rowBytes;                     // from one row's start to the next
    int32_t width;                        // pixels per row
    int32_t height;                       // rows
    int32_t pixelFormat;                  // a PixelFormat
    unsigned char *rowPointer;            // the current row
    unsigned char *firstRow;              // the top row
    RuntimeObject picture;                   // the open picture; nil when closed
    PictureDescription description;   // locked until closing
    PixMapHandle pixelMap;                // a GWorld's pixel map, its pixels locked; else 0
    const unsigned char *rowTable;        // PixelFormatRowTable32: the row addresses, top row
                                          // first, pointer-sized and possibly unaligned
    int32_t row;                          // index of the current row
    bool forWriting;                      // closing tells the runtime the pixels changed
};

// Opens the picture for reading; pictures of neither backend kind are converted.
bool OpenPictureForReading(PixelAccess &access, RuntimeObject picture);
// Makes a new 32-bit picture of width x height, each within 1..32767, and opens it for writing.
bool CreatePictureForWriting(PixelAccess &access, int32_t width, int32_t height);
// Moves to the next row; after the last row, back to the top row.
void NextRow(PixelAccess &access);
// Gives back the reference and the locks; closing a closed record does nothing.
void ClosePixelAccess(PixelAccess &access);
// Closes a picture opened for writing and returns it with one reference for the caller, or nil.
RuntimeObject FinishPictureForWriting(PixelAccess &access);

struct Rgb {
    int32_t r, g, b;
};

// Pixel x of a row in the given format as the word blue | green << 8 | red << 16, alpha left
// out: one load and a mask or a byte swap, where the pixel's three bytes come one by one.
template <int32_t Format>
inline uint32_t ColourWordIn(const unsigned char *row, int32_t x) {
    if constexpr (Format == PixelFormatRGB24) {
        const unsigned char *p = row + int64_t{x} * 3;
        return static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[0]) << 16;
    } else {
        uint32_t word;
        std::memcpy(&word, row + int64_t{x} * 4, sizeof word);
        // Bytes A, R, G, B read little-endian are the word 0xBBGGRRAA.
        return (Format == PixelFormatARGB32 ? __builtin_bswap32(word) : word) & 0xFFFFFF;
    }
}

// Calls work(format), the format of the open picture as a compile-time constant, for loops over
// every pixel that should not ask for the format at each one.
template <typename Work>
inline void WithPixelFormat(const PixelAccess &access, Work work) {
    switch (access.pixelFormat) {
    case PixelFormatARGB32:
        work(std::integral_constant<int32_t, PixelFormatARGB32>());
        break;
    case PixelFormatRGB24:
        work(std::integral_constant<int32_t, PixelFormatRGB24>());
        break;
    default:
        work(std::integral_constant<int32_t, PixelFormatRowTable32>());
        break;
    }
}

// Writes pixel x of the current row. A GWorld pixel gets alpha 255; the bitmap word is
// (R << 16) | (G << 8) | B, the colour as the plug-in interface writes every Color (0x00RRGGBB),
// so its alpha byte is 0: what that byte means in a picture is for the runtime to say.
inline void SetPixel(const PixelAccess &access, int32_t x, Rgb colour) {
    unsigned char *p = access.rowPointer;
    const auto r = static_cast<unsigned char>(colour.r), g = static_cast<unsigned char>(colour.g),
               b = static_cast<unsigned char>(colour.b);
    switch (access.pixelFormat) {
    case PixelFormatARGB32:
        p += int64_t{x} * 4;
        p[0] = 255, p[1] = r, p[2] = g, p[3] = b;
        break;
    case PixelFormatRGB24:
        p += int64_t{x} * 3;
        p[0] = r, p[1] = g, p[2] = b;
        break;
    default:
        p += int64_t{x} * 4;
        p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
        break;
    }
}

}  // namespace zqm
