// The entry that turns a ZE1 text description into a standalone image, and the GPU image whose
// drawing the render tree provides (it sits above this floor and installs itself at start-up).
#include <atomic>
#include <cstdlib>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Text/TextBuilder.h"

namespace Tolvane::Core {

namespace {

// Null until SetGpuImageDrawer runs, and drawToData3 fails with a log line until then. Atomic, so
// installing and drawing may happen on different threads.
std::atomic<TextBuilder::GpuImageDrawer> gGpuImageDrawer{nullptr};

// A missing or non-numeric element reads as 0. The caller must have checked that the value is an
// array, because Size() is only valid on one.
float floatAt(const JsonValue& array, unsigned index) {
    return array.Size() > index && array[index].IsNumber() ? array[index].GetFloat() : 0.0f;
}

}  // namespace

void TextBuilder::SetGpuImageDrawer(GpuImageDrawer drawer) { gGpuImageDrawer.store(drawer); }

TextBuilder::ImageDataS* TextBuilder::drawToData3(Vec2T<float>* offset, bool premultiplied) {
    // One load serves both the null test and the call, so a change of drawer in between cannot
    // turn the call into one through null.
    const GpuImageDrawer drawer = gGpuImageDrawer.load();
    if (drawer == nullptr) {
        ZELogError("text: no GPU text image drawer is installed");
        return nullptr;
    }
    return drawer(*this, offset, premultiplied);
}

void TextBuilder::ReleaseImage(ImageDataS* image) {
    if (image == nullptr) return;
    std::free(image->pixels);
    delete image;
}

TextBuilder::ImageDataS* TextBuilder::DrawImage(const JsonValue& json, const std::string& fontFile,
                                                Vec2T<float>* offset, bool premultiplied,
                                                const TemplatePathResolver* resolver) {
    if (!json.IsObject()) {
        ZELogWarn("text image: the description is not an object");
        return nullptr;
    }
    TextBuilder builder;
    builder.loadFromJson(json, resolver);
    // This has to follow loadFromJson, which would otherwise set the font file again. The empty
    // family and style leave the description's own in force.
    if (!fontFile.empty()) builder.setFontFromFile(fontFile, "", "");
    auto typeMember = json.FindMember("type");
    // A missing "type", or one that is not an integer, counts as 3 and takes the GPU path.
    const int type = typeMember != json.MemberEnd() && typeMember->value.IsInt()
                         ? typeMember->value.GetInt()
                         : 3;
    // Type 2 overrides the text type read from the description, so cache takes its box branch with
    // the older sizing rules.
    if (type == 2) {
        builder.setTextType(kTextTypeBox);
        builder.setLayoutAsOldVersion(true);
    }
    if (type == 3) {
        Vec2T<float> start(0, 0);
        auto imgStart = json.FindMember("img_start");
        auto anchor = json.FindMember("a");
        // The first source present wins: "img_start" negated, then the box corner negated, then
        // the anchor with its sign kept.
        if (imgStart != json.MemberEnd() && imgStart->value.IsArray()) {
            start = Vec2T<float>(-floatAt(imgStart->value, 0), -floatAt(imgStart->value, 1));
        } else if (builder.textType == kTextTypeBox) {
            start =
                Vec2T<float>(static_cast<float>(-builder.boxX), static_cast<float>(-builder.boxY));
        } else if (anchor != json.MemberEnd() && anchor->value.IsArray()) {
            start = Vec2T<float>(floatAt(anchor->value, 0), floatAt(anchor->value, 1));
        }
        Vec2T<float> drawn(0, 0);
        ImageDataS* image = builder.drawToData3(&drawn, premultiplied);
        // drawn runs from the image corner to the layout origin, so subtracting it gives the
        // corner's place. With a box at x = 10 and drawn.x = 4 the result is -10 - 4 = -14.
        // Without an image the caller's offset stays untouched.
        if (image != nullptr && offset != nullptr) {
            *offset = Vec2T<float>(start.x - drawn.x, start.y - drawn.y);
        }
        return image;
    }
    Vec2T<float> drawn(0, 0);
    ImageDataS* image = builder.drawToData(drawn, premultiplied);
    if (image != nullptr && offset != nullptr) *offset = Vec2T<float>(-drawn.x, -drawn.y);
    return image;
}

TextBuilder::ImageDataS* TextBuilder::DrawImage(const std::string& json,
                                                const std::string& fontFile, Vec2T<float>* offset,
                                                bool premultiplied,
                                                const TemplatePathResolver* resolver) {
    JsonDocument document;
    if (!JsonReader::Parse(json, document)) {
        ZELogWarn("text image: the description does not parse");
        return nullptr;
    }
    // The parsed document is a local that outlives this call, so the values read from it stay
    // valid while the image is drawn.
    return DrawImage(document, fontFile, offset, premultiplied, resolver);
}

}  // namespace Tolvane::Core
