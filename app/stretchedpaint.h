// How every canvas of the program paints its picture.
#pragma once

#include "framework/controls.h"
#include "framework/graphics.h"

namespace kelvaro {

// Draws the canvas's picture stretched into (Width - 1) x (Height - 1) pixels at its top-left
// corner, proportions not kept; the last column and row stay uncovered. Nothing without a picture.
void paintStretched(const framework::Canvas &canvas, framework::Graphics &g);

}  // namespace kelvaro
