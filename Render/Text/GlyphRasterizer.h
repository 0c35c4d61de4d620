// Rasterises one glyph on the CPU into a small premultiplied RGBA image with its fill and its
// outline stroke blended in the requested order, through FreeType's direct span rendering.
#pragma once

#include <cstdint>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_StrokerRec_* FT_Stroker;
typedef struct FT_Outline_ FT_Outline;
typedef struct FT_Span_ FT_Span;

namespace Tolvane::Core {

// One horizontal run of pixels at raster row y (y upwards from the baseline).
struct Span {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t coverage = 0;
};

// FreeType's span callback: appends one Span per FreeType span to the std::vector<Span> user.
void RasterCallback(int y, int count, const FT_Span* spans, void* user);
// Renders the outline as anti-aliased spans into spans; FreeType's error code.
int RenderSpans(FT_Library library, FT_Outline* outline, std::vector<Span>* spans);

// The glyph of codepoint in face (its pixel size and the stroker's settings are the caller's)
// as a new calloc'ed RGBA buffer of width x height pixels, top row first, premultiplied; null
// for a glyph that does not load, is no outline or covers no pixel. A colour with a negative
// channel or zero alpha is not drawn, but the fill still counts for the size. strokeOrder 1
// draws the fill over the stroke, any other value the stroke over the fill. fillRect receives
// (0, 0, fill box size) and offset the fill box's lower-left corner (relative to the full box
// when a stroke was drawn). fullBox, when given, receives the raster box of the image: x the
// left column and y the row above the top row (y upwards from the baseline).
uint8_t* GetGlyphPixel(FT_Library library, FT_Stroker stroker, uint32_t codepoint, FT_Face face,
                       int32_t unused, ColorT<float> fill, ColorT<float> stroke, int32_t& width,
                       int32_t& height, uint32_t strokeOrder, RectT<float>& fillRect,
                       Vec2T<float>& offset, RectT<float>* fullBox = nullptr);

}  // namespace Tolvane::Core
