// Draws a text builder's text into a standalone RGBA image with the GPU, exactly as a text layer
// of a template draws it: the image is measured on the calling thread from the laid-out glyph
// boxes, then a short-lived worker thread takes its own context from the GL context pool, builds
// a one-layer render tree named "DrawTextImage" the size of the image, draws it once, reads the
// pixels back (top row first) and tears everything down before handing the context back. The
// calling thread needs no GL context and only waits; it must not hold the font registry's lock
// while it waits, because the worker lays the text out again. Installed as the text builder's
// GPU image drawer at start-up.
#pragma once

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Text/TextBuilder.h"

namespace Tolvane::Core {

class TextImageDrawer {
public:
    // The image's size and the layout-space point of its top-left corner.
    struct Measure {
        bool valid = false;
        int32_t width = 0;
        int32_t height = 0;
        Vec2T<float> origin;
    };

    // Steps of the drawing, public for tests: the size of the text's image (invalid when the
    // layout gives no characters or the size is not finite).
    static Measure MeasureImage(TextBuilder& builder);

    // A new image (release it with TextBuilder::ReleaseImage), or null with a log line: no
    // characters, a side beyond the GL maximum texture size, no GL context, or a failed read.
    // offset, when given, receives the negated image origin.
    static TextBuilder::ImageDataS* Draw(TextBuilder& builder, Vec2T<float>* offset,
                                         bool premultiplied);
};

}  // namespace Tolvane::Core
