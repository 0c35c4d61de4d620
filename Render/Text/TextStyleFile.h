// A text style: a stack of painted copies of every character (drop shadows, outlines, gradient
// or image fills), each with its own offset and blur. The stack is read from the JSON file
// "ze.json" of a style folder:
//
//   {"style_s": [ {"bt": 1, "pt": 0, "bl": 10, "of": 8, "ag": 45, "si": 1,
//                  "attr": {"a": 1, "c": ["#FF0000"]}}, ... ]}
//
// "bt" brush type (1 fill, 0 stroke), "pt" paint (0 solid, 1 image, 2 gradient), "bl" blur and
// "of" offset in hundredths of the font size, "ag" offset direction in degrees, "si" number of
// characters a colour cycle or gradient spans, "attr" the paint: "a" opacity 0..1; fills: "c"
// colours, "im" {"f": image file inside the style folder}, "gr" {"t" gradient type, "d"
// direction, "c" colours, "cs" stop positions 0..1}; strokes: "c" colours, "w" width in
// hundredths of the font size, "j" join (0-based).
//
// Elements are read from the last to the first, so the record list holds the layers in reverse
// file order and a renderer drawing the list in order puts the first element on top.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"

namespace Tolvane::Core {

class GLTexture;
class PLBrush;

// One layer of a text style.
struct CustomTextStyleData {
    std::shared_ptr<PLBrush> brush;  // template brush; painted through a copy per character
    uint8_t blur = 0;                // hundredths of the font size
    float offset = 0.0f;             // hundredths of the font size
    float angle = 0.0f;              // radians
    uint8_t cycleLength = 1;         // never 0
    std::vector<ColorT<float>> colors;
    uint8_t gradientDirection = 0;            // 0 horizontal, 1 vertical
    std::string imagePath;                    // checked path inside the style folder, or empty
    std::shared_ptr<GLTexture> imageTexture;  // loaded on first use by the renderer
    float strokeWidth = 0.0f;                 // hundredths of the font size
    uint8_t lineJoin = 1;                     // 0-based; brushes take lineJoin + 1
};

class TextStyleFile {
public:
    TextStyleFile() = delete;

    // Appends the records of the style file at path. An unreadable file adds nothing silently;
    // a file that is not a JSON object or has no "style_s" array adds nothing and logs an error.
    // A file refused for a bound of the engine (larger than WorkLimits::kMaxTemplateFileBytes,
    // checked before it is read, nested deeper than JSON is read, or whose document would take
    // more memory than JSON is given or than is left) adds nothing, and the reason is returned,
    // starting with the path ("/s/ze.json is larger than 256 MiB"); empty otherwise.
    static std::string LoadStyleJson(const std::string& path,
                                     std::vector<CustomTextStyleData>& styles);
};

}  // namespace Tolvane::Core
