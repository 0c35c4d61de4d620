/*
 * Collects the settings of a text canvas, from a JSON description or from setters, and hands them
 * to TextCanvasPainter when a result is asked for. Painting, saving and measuring the ink each
 * work from the settings of that moment, so a setter called later affects only later results.
 * saveToPath goes through getCanvasData and then converts the pixels for PNG. adjustSize is the
 * exception among the readers: it changes the stored font size, so it belongs after the area,
 * content and font are set.
 */
#include "tolvane/TLTextCanvasInside.h"

#include <algorithm>
#include <cmath>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Text/TextCanvasPainter.h"
#include "Render/Text/TextStyleFile.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageWriter.h"

using Tolvane::Core::ColorT;
using Tolvane::Core::RectT;
using Tolvane::Core::TextCanvasPainter;
using Tolvane::Core::TextCanvasSettings;

struct TLTextCanvasInside::Private {
    TextCanvasSettings settings;
    int lineBreak = 0;
    std::string styleRefusal;
};

namespace {

// The largest line height a description may give: a line far below any picture of the canvas.
constexpr double kMaxLineHeight = 1 << 20;

// Leaves a and b untouched unless both elements are integers; [10, 20] is taken, while [10.5, 20]
// and [10, 20, 30] are refused.
bool intPair(const Tolvane::Core::JsonValue& value, int& a, int& b) {
    if (!value.IsArray() || value.Size() != 2 || !value[0].IsInt() || !value[1].IsInt()) {
        return false;
    }
    a = value[0].GetInt();
    b = value[1].GetInt();
    return true;
}

}  // namespace

TLTextCanvasInside::TLTextCanvasInside() : mPrivate(std::make_unique<Private>()) {}

// The delegated constructor creates mPrivate before this body runs, so a description that fails to
// parse still leaves a usable canvas with default settings. An entry of an unexpected type matches
// no branch and leaves its setting as it was.
TLTextCanvasInside::TLTextCanvasInside(const std::string& json) : TLTextCanvasInside() {
    Tolvane::Core::JsonDocument doc;
    if (!Tolvane::Core::JsonReader::ParseObject(json, doc)) {
        ZELogWarn("text canvas: the description is not a JSON object");
        return;
    }
    TextCanvasSettings& s = mPrivate->settings;
    // Makes editSize win wherever it stands in the description: it overwrites a size or area read
    // before it, and this flag blocks those read after it. With size [100, 50] and editSize [200,
    // 80] in either order, the canvas ends at 200 by 80.
    bool editSize = false;
    for (const auto& member : doc.GetObject()) {
        const std::string name = member.name.GetString();
        int w = 0, h = 0;
        // This size, outside ui, is the canvas in two integers; the size inside ui is a single
        // integer, the font size.
        if (name == "size" && !editSize && intPair(member.value, w, h)) {
            setCanvasSize(static_cast<float>(w), static_cast<float>(h));
            continue;
        }
        if (name != "ui" || !member.value.IsObject()) continue;
        for (const auto& ui : member.value.GetObject()) {
            const std::string key = ui.name.GetString();
            const Tolvane::Core::JsonValue& v = ui.value;
            if (key == "default" && v.IsString()) {
                s.content = v.GetString();
            } else if (key == "font" && v.IsString()) {
                s.font = v.GetString();
            } else if (key == "size" && v.IsInt()) {
                s.fontSize = v.GetInt();
            } else if (key == "fill" && v.IsString()) {
                s.fill = ColorT<float>(std::string(v.GetString()));
            } else if (key == "stroke" && v.IsString()) {
                s.stroke = ColorT<float>(std::string(v.GetString()));
            } else if (key == "width" && v.IsInt()) {
                s.strokeWidth = v.GetInt();
            } else if (key == "align" && v.IsInt()) {
                setAlignment(v.GetInt());
            } else if (key == "line_height" && v.IsNumber()) {
                // Clamped while still a double, because converting a double beyond the range of
                // int is undefined. 12.7 becomes 12, -5 becomes 0 and 1e12 becomes 1048576.
                setLineHeight(static_cast<int>(std::clamp(v.GetDouble(), 0.0, kMaxLineHeight)));
            } else if (key == "area" && !editSize && v.IsArray() && v.Size() == 4 &&
                       std::all_of(v.Begin(), v.End(),
                                   [](const Tolvane::Core::JsonValue& e) { return e.IsInt(); })) {
                setTextArea(static_cast<float>(v[0].GetInt()), static_cast<float>(v[1].GetInt()),
                            static_cast<float>(v[2].GetInt()), static_cast<float>(v[3].GetInt()));
            } else if (key == "editSize" && intPair(v, w, h)) {
                setCanvasSize(static_cast<float>(w), static_cast<float>(h));
                setTextArea(0, 0, static_cast<float>(w), static_cast<float>(h));
                editSize = true;
            }
        }
    }
}

// Defined here, where Private is complete, as unique_ptr needs the full type to delete it.
TLTextCanvasInside::~TLTextCanvasInside() = default;

void TLTextCanvasInside::setCanvasSize(float width, float height) {
    // Rounds to the nearest pixel, halves away from zero: 99.5 gives 100, where a plain cast would
    // give 99.
    mPrivate->settings.width = static_cast<int>(std::lround(width));
    mPrivate->settings.height = static_cast<int>(std::lround(height));
}

void TLTextCanvasInside::setTextArea(float x, float y, float width, float height) {
    mPrivate->settings.area = RectT<float>(x, y, width, height);
}

void TLTextCanvasInside::setFontSize(int size) { mPrivate->settings.fontSize = size; }
void TLTextCanvasInside::setFont(const std::string& font) { mPrivate->settings.font = font; }
void TLTextCanvasInside::setContent(const std::string& content) {
    mPrivate->settings.content = content;
}
void TLTextCanvasInside::setStrokeWidth(int width) { mPrivate->settings.strokeWidth = width; }

void TLTextCanvasInside::setFillColor(float r, float g, float b, float a) {
    mPrivate->settings.fill = ColorT<float>(r, g, b, a);
}

void TLTextCanvasInside::setStrokeColor(float r, float g, float b, float a) {
    mPrivate->settings.stroke = ColorT<float>(r, g, b, a);
}

void TLTextCanvasInside::setAlignment(int alignment) {
    // Only the low byte is kept, so 0x102 acts as 2.
    mPrivate->settings.alignment = alignment & 0xFF;
    updateParagraphStyle();
}

void TLTextCanvasInside::setLineHeight(int lineHeight) {
    mPrivate->settings.lineHeight = std::max(lineHeight, 0);
}

void TLTextCanvasInside::setLineBreak(int lineBreak) {
    mPrivate->lineBreak = lineBreak & 0xFF;
    updateParagraphStyle();
}

// Alignment and line breaking are read at each layout; nothing is built ahead.
void TLTextCanvasInside::updateParagraphStyle() {}

// Accepts a style file or a folder holding ze.json. The current style is replaced only when at
// least one layer was loaded, so a failed call keeps the earlier one. The refusal text is
// overwritten by each call, whatever its outcome.
bool TLTextCanvasInside::setStyleFile(const std::string& path) {
    std::string file = path;
    if (!file.empty() && Tolvane::Core::FileManager::isDirectory(file)) file += "/ze.json";
    std::vector<Tolvane::Core::CustomTextStyleData> style;
    mPrivate->styleRefusal = Tolvane::Core::TextStyleFile::LoadStyleJson(file, style);
    if (style.empty()) {
        ZELogWarn("text canvas: no style layer in %s", file.c_str());
        return false;
    }
    mPrivate->settings.style = std::move(style);
    return true;
}

// Lowers the font size one step at a time until the text, laid out at the area's width, fits the
// area's height with one unit to spare. It never enlarges the text, and a size of 3 or less is
// left alone.
void TLTextCanvasInside::adjustSize() {
    TextCanvasSettings& s = mPrivate->settings;
    if (s.fontSize <= 3) return;
    const float width = s.area.width;
    const float height = s.area.height;
    while (s.fontSize > 3) {
        const int size = s.fontSize;
        // Lowered before the test, so the increment after the loop restores the size just tried.
        // From 10, if 10 and 9 are too tall and 8 fits, the loop leaves 7 and the result is 8. If
        // nothing fits, the loop ends at 3 and the result is 4.
        --s.fontSize;
        if (height >= TextCanvasPainter::MeasureHeight(s, size, width) + 1) break;
    }
    ++s.fontSize;
}

std::vector<uint8_t> TLTextCanvasInside::getCanvasData() const {
    return TextCanvasPainter::Paint(mPrivate->settings);
}

bool TLTextCanvasInside::saveToPath(const std::string& path) const {
    if (path.empty()) return false;
    std::vector<uint8_t> pixels = getCanvasData();
    if (pixels.empty()) return false;
    // PNG holds straight alpha.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        // Zero alpha must be skipped to avoid dividing by it, and at 255 the division would change
        // nothing.
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            // Undoes the multiplication by alpha: a stored 64 at alpha 128 becomes 64 * 255 / 128
            // = 127. The limit of 255 matters when a colour exceeds its alpha, since the cast to a
            // byte would otherwise wrap around.
            pixels[i + c] = static_cast<uint8_t>(std::min(pixels[i + c] * 255u / a, 255u));
        }
    }
    const TextCanvasSettings& s = mPrivate->settings;
    return Tolvane::Core::PngImageWriter::writeFile(pixels.data(), s.width, s.height,
                                                    static_cast<size_t>(s.width) * 4, path);
}

// Lays the text out afresh on each call without painting it. A failed layout and one that leaves
// no ink, such as a box of zero width, both give nullopt.
std::optional<TLRect> TLTextCanvasInside::inkBox() const {
    std::vector<Tolvane::Core::TextBuilder::LayoutData3> records;
    if (!TextCanvasPainter::Layout(mPrivate->settings, records)) return std::nullopt;
    const RectT<float> ink = TextCanvasPainter::InkBox(records);
    if (ink.width <= 0 || ink.height <= 0) return std::nullopt;
    return TLRect{ink.x, ink.y, ink.width, ink.height};
}

int TLTextCanvasInside::fontSize() const { return mPrivate->settings.fontSize; }

int TLTextCanvasInside::lineHeight() const { return mPrivate->settings.lineHeight; }

TLPoint TLTextCanvasInside::canvasSize() const {
    return TLPoint{static_cast<double>(mPrivate->settings.width),
                   static_cast<double>(mPrivate->settings.height)};
}

TLRect TLTextCanvasInside::textArea() const {
    const RectT<float>& a = mPrivate->settings.area;
    return TLRect{a.x, a.y, a.width, a.height};
}

const std::string& TLTextCanvasInside::content() const { return mPrivate->settings.content; }

// Refers to the stored text itself, so the next setStyleFile changes what the caller sees; copy it
// to keep it.
const std::string& TLTextCanvasInside::styleRefusal() const { return mPrivate->styleRefusal; }
