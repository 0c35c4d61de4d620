// Helpers of the text layer tests: the monospaced test font and ink boxes read from a picture.
#pragma once

#include <string>
#include <vector>

#include "support/GLTestContext.h"

namespace TolvaneTest {

// The file of DejaVu Sans Mono, loaded into the font registry; empty when not installed.
std::string MonoFontFile();

// The smallest box holding every pixel with alpha above 0 inside [x0, x1) x [y0, y1) of a
// picture read bottom row first; coordinates are composition coordinates (y down), right and
// bottom exclusive. peak is the most opaque pixel.
struct InkBox {
    bool found = false;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    Rgba8 peak{0, 0, 0, 0};
};
InkBox InkIn(const std::vector<Rgba8>& pixels, int width, int height, int x0, int y0, int x1,
             int y1);

}  // namespace TolvaneTest
