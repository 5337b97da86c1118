// The nearest-entry search as the transforms run it for every pixel.
#pragma once

#include "palettecalculator.h"
#include "pixelaccess.h"

namespace zqm {

class NearestEntry {
public:
    explicit NearestEntry(const PaletteData &palette) : palette_(palette) {}
    int32_t operator()(Rgb colour) const { return FindNearestEntry(palette_, colour.r, colour.g, colour.b); }

private:
    const PaletteData &palette_;
};

}  // namespace zqm
