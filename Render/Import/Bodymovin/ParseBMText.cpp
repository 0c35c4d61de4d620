// The text of a Bodymovin text layer ("t"): the keyframed text documents of "d" become the
// Source Text of the layer's text source, the animators of "a" become text animators with one
// range selector each, and the document's font name is looked up in the description's fonts list
// for its family, style and file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/StringUtil.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Import/Bodymovin/BM_ConfigUtils.h"
#include "Render/Import/Bodymovin/ParseBMUtils.h"
#include "Render/Import/Bodymovin/ParseBodymovin.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/ZE2/ZE2_StreamConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Text/Animators/AnimateDocument.h"
#include "Render/Text/Animators/SelectorMixer.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "Render/Text/Animators/TextAnimator.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Text/TextDocument.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

// An integral number that fits 32 bits.
bool readInteger(const JsonValue& value, int32_t& out) {
    return JsonReader::IsInteger(value) && JsonReader::ToInt32(value, out);
}

// Converts by cutting off the fraction and saturating at both ends, since casting a double outside
// the range of the target type is undefined. So 12.9 gives 12, -3 gives 0 and 5e9 gives
// 4294967295.
uint32_t toUnsigned(double value) {
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // gives 0.
    if (!(value > 0.0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

// Paragraph justification of the format (0 left, 1 right, 2 centre, 3 to 6 justified with the
// last line left, right, centred or full) as the document's alignment; -1 for other values.
int32_t alignmentOf(int32_t justification) {
    // Justified text keeps only the side of its last line: 4 becomes 1 (right) and 5 becomes 2
    // (centre). Full justification, 6, has no counterpart and becomes 0 (left).
    static const int32_t kAlignments[] = {0, 1, 2, 0, 1, 2, 0};
    if (justification < 0 || justification > 6) return -1;
    return kAlignments[justification];
}

// Animator members and the stream each fills; "bl" (blur) is recognised and builds nothing.
struct AnimatorMember {
    const char* key;
    const char* matchName;
};
// The keys are local to this table: "s", "a" and "o" also occur in kSelectorMembers, where they
// name other streams. Which table applies depends on whether the member sits in the animator's "a"
// or "s" object.
const AnimatorMember kAnimatorMembers[] = {
    {"a", "ADBE Text Anchor Point 3D"},
    {"p", "ADBE Text Position 3D"},
    {"s", "ADBE Text Scale 3D"},
    {"r", "ADBE Text Rotation"},
    {"o", "ADBE Text Opacity"},
    {"ls", "ADBE Text Line Spacing"},
    {"sk", "ADBE Text Skew"},
    {"sa", "ADBE Text Skew Axis"},
    {"fc", "ADBE Text Fill Color"},
    {"fo", "ADBE Text Fill Opacity"},
    {"fh", "ADBE Text Fill Hue"},
    {"fs", "ADBE Text Fill Saturation"},
    {"fb", "ADBE Text Fill Brightness"},
    {"sc", "ADBE Text Stroke Color"},
    {"so", "ADBE Text Stroke Opacity"},
    {"sh", "ADBE Text Stroke Hue"},
    {"ss", "ADBE Text Stroke Saturation"},
    {"sb", "ADBE Text Stroke Brightness"},
    {"sw", "ADBE Text Stroke Width"},
    {"t", "ADBE Text Tracking Amount"},
};

// Returns null for a key without a row, which includes "bl"; the caller then skips that property.
const char* animatorStreamOf(const std::string& key) {
    for (const AnimatorMember& member : kAnimatorMembers) {
        if (key == member.key) return member.matchName;
    }
    return nullptr;
}

// Selector members that fill a stream; the range members depend on the units.
struct SelectorMember {
    const char* key;
    const char* percentName;
    const char* indexName;
};
// Rows with the same name in both columns do not depend on the units. The last three rows do:
// start, end and offset have separate percent and index streams.
const SelectorMember kSelectorMembers[] = {
    {"xe", "ADBE Text Levels Max Ease", "ADBE Text Levels Max Ease"},
    {"ne", "ADBE Text Levels Min Ease", "ADBE Text Levels Min Ease"},
    {"a", "ADBE Text Selector Max Amount", "ADBE Text Selector Max Amount"},
    {"s", "ADBE Text Percent Start", "ADBE Text Index Start"},
    {"e", "ADBE Text Percent End", "ADBE Text Index End"},
    {"o", "ADBE Text Percent Offset", "ADBE Text Index Offset"},
};

}  // namespace

// Packs a colour as alpha, red, green, blue from the highest byte down. Opaque orange 1, 0.5, 0
// gives 0xFFFF7F00, as 0.5 * 255 = 127.5 is cut to 127. On failure out is not written, so the
// caller's previous colour stands.
bool BMPackColor(const JsonValue& array, uint32_t& out) {
    // Starts as opaque white, so a component that BMSetColor does not write counts as 1.
    ColorT<float> color(1.0f, 1.0f, 1.0f, 1.0f);
    if (!BMSetColor(array, color)) return false;
    const auto channel = [](float value) {
        // Without the clamp a component above 1 would exceed 255 and spill into the neighbouring
        // channel when shifted.
        return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
    };
    out =
        channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
    return true;
}

// Copies the members it recognises into document and leaves the other fields alone, so whatever
// the caller passes in supplies the defaults. Members of the wrong type are ignored one by one.
void BMParseTextDocument(const JsonValue& object, TextDocument& document) {
    if (!object.IsObject()) return;
    // Position and size are only remembered during the loop, because they can appear in either
    // order and a text box needs both.
    const JsonValue* position = nullptr;
    const JsonValue* size = nullptr;
    for (const auto& member : object.GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        double number = 0.0;
        int32_t integer = 0;
        if (key == "t") {
            if (value.IsString()) {
                // The length is passed explicitly so that a null character inside the text does
                // not cut it short.
                document.content = StringUtil::formatNewLine(
                    std::string(value.GetString(), value.GetStringLength()));
            }
        } else if (key == "s") {
            if (BMReadNumber(value, number)) document.fontSize = JsonReader::ClampToFloat(number);
        } else if (key == "f") {
            if (value.IsString()) {
                document.fontName.assign(value.GetString(), value.GetStringLength());
            }
        } else if (key == "tr") {
            if (BMReadNumber(value, number))
                document.characterSpace = JsonReader::ClampToInt32(number);
        } else if (key == "j") {
            // The -1 of alignmentOf has to be caught before the cast, which would turn it into
            // 4294967295.
            if (readInteger(value, integer) && alignmentOf(integer) >= 0) {
                document.alignment = static_cast<uint32_t>(alignmentOf(integer));
            }
        } else if (key == "lh") {
            if (BMReadNumber(value, number)) document.lineSpace = JsonReader::ClampToInt32(number);
        } else if (key == "fc") {
            // The result can be ignored because BMPackColor leaves the field unchanged when the
            // array is not a usable colour.
            BMPackColor(value, document.fillColor);
        } else if (key == "sc") {
            BMPackColor(value, document.strokeColor);
        } else if (key == "sw") {
            if (BMReadNumber(value, number))
                document.strokeWidth = JsonReader::ClampToFloat(number);
        } else if (key == "of") {
            // "of" true draws the stroke over the fill.
            if (value.IsBool()) document.strokeStyle = value.GetBool() ? 0u : 1u;
        } else if (key == "ps") {
            position = &value;
        } else if (key == "sz") {
            size = &value;
        }
    }
    Vec2T<double> origin(0.0, 0.0);
    Vec2T<double> extent(0.0, 0.0);
    // Box text is switched on only if both members are present and both convert; otherwise the box
    // fields stay untouched. The origin may be negative, whereas a negative width or height
    // becomes 0 through toUnsigned.
    if (position != nullptr && size != nullptr && BMSetVec2(*position, origin) &&
        BMSetVec2(*size, extent)) {
        document.boxText = 1;
        document.boxX = JsonReader::ClampToInt32(origin.x);
        document.boxY = JsonReader::ClampToInt32(origin.y);
        document.boxWidth = toUnsigned(extent.x);
        document.boxHeight = toUnsigned(extent.y);
    }
}

// Resolves document.fontName, so it must run after BMParseTextDocument has set that field. Family
// and style come from the fonts list; the file is added only when the list gives a local path that
// leads to an existing file.
void ParseBodymovin::applyFont(TextDocument& document) {
    if (document.fontName.empty()) return;
    const BMFont* font = nullptr;
    if (mReader != nullptr) {
        const auto it = mReader->fonts.find(document.fontName);
        if (it != mReader->fonts.end()) font = it->second.get();
    }
    if (font == nullptr) {
        // The insert succeeds only the first time a name is seen. This function runs for each text
        // keyframe, so without that test the same warning would be logged once per key.
        if (mMissingFonts.insert(document.fontName).second) {
            ZELogWarn("BMParse: font '%s' is not in the fonts list; the text uses the default font",
                      document.fontName.c_str());
        }
        return;
    }
    document.fontFamily = font->fFamily;
    document.fontStyle = font->fStyle;
    // A font file shipped with the template; web addresses are for players that download fonts.
    if (font->fPath.empty() || font->fPath.find("://") != std::string::npos ||
        font->fPath.compare(0, 5, "data:") == 0 || mConfig == nullptr) {
        // Family and style are already set at this point, so the font can still be found by name.
        return;
    }
    const std::string path = mConfig->resolver().resolveFont(font->fPath, std::string());
    // The resolved path is checked on disk before it is stored, so fontFile is not set to a file
    // that is missing.
    if (!path.empty() && FileManager::isFile(path)) {
        document.fontFile = path;
    } else if (mMissingFonts.insert(font->fPath).second) {
        ZELogWarn("BMParse: font file '%s' not found; the font is looked up by name",
                  font->fPath.c_str());
    }
}

// Parses the JSON text of one layer and passes "d" to parseTextDocuments and each element of "a"
// to parseTextAnimator. The null checks on layer and provider are made here, and the functions it
// calls rely on them.
void ParseBodymovin::parseText(RenderLayer* layer,
                               const std::shared_ptr<TextSourceProvider>& provider,
                               const std::string& json) {
    JsonDocument doc;
    if (layer == nullptr || !provider || !JsonReader::ParseObject(json, doc) ||
        doc.MemberCount() == 0) {
        return;
    }
    for (const auto& member : doc.GetObject()) {
        const std::string key = JsonReader::Name(member);
        if (key == "d" && member.value.IsObject()) {
            const JsonValue* keys = JsonReader::GetArray(member.value, "k");
            if (keys != nullptr && !keys->Empty()) parseTextDocuments(layer, *provider, *keys);
        } else if (key == "a" && member.value.IsArray()) {
            const std::shared_ptr<TextAnimatorGroup>& group = provider->defaultAnimatorGroup();
            for (const JsonValue& item : member.value.GetArray()) {
                // One past the table's count is enough for the tree to be refused when it is
                // weighed.
                if (group && group->animationSize() > WorkLimits::kMaxTextAnimators) break;
                parseTextAnimator(layer, *provider, item);
            }
        }
    }
}

// One element makes the text static through setContent; several become keyframes on the same
// animator's stream. Every accepted element starts from a fresh document, so a field missing in
// one key takes its default and not the value of the key before.
void ParseBodymovin::parseTextDocuments(RenderLayer* layer, TextSourceProvider& provider,
                                        const JsonValue& keys) {
    const std::shared_ptr<AnimateDocument>& animator = provider.documentAnimator();
    if (!animator || !animator->stream()) return;
    const std::shared_ptr<KeyframeStream>& stream = animator->stream();
    // Decided by the array size before elements are validated. Two elements of which one is
    // malformed still produce a keyframe, not static content.
    const bool single = keys.Size() == 1;
    for (const JsonValue& element : keys.GetArray()) {
        double frame = 0.0;
        const JsonValue* time = element.IsObject() ? JsonReader::Find(element, "t") : nullptr;
        const JsonValue* values =
            element.IsObject() ? JsonReader::GetObject(element, "s") : nullptr;
        // The time is required even for a single element, although its value is then not used.
        if (time == nullptr || values == nullptr || !BMReadNumber(*time, frame)) continue;
        stream->setEnable(true);
        TextDocument document;
        BMParseTextDocument(*values, document);
        applyFont(document);
        if (single) {
            animator->setContent(document);
            continue;
        }
        // Frames become seconds by dividing by the frame rate, and are then moved from the
        // parent's timeline to the layer's own: frame 45 at 30 frames per second is 1.5 seconds in
        // the parent. The stream is keyed in milliseconds of that local time.
        const TimeUnit local =
            layer->parentTimeToLocalTime(TimeUnit(frame / mFrameRate, mFrameRate));
        stream->addKeyframe(ZeSeconds2Milli(local.seconds()), PropertyValue(document),
                            kInterpolatorLinear);
    }
}

// Builds one animator from its "s" object, the range selector, and its "a" object, the animated
// properties. An item without an "a" object never reaches the provider's group.
void ParseBodymovin::parseTextAnimator(RenderLayer* layer, TextSourceProvider& provider,
                                       const JsonValue& item) {
    if (!item.IsObject() || item.MemberCount() == 0) return;
    auto animator = std::make_shared<TextAnimator>();
    // Guards against adding the same animator twice if the item repeats its "a" member.
    bool added = false;
    for (const auto& member : item.GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        if (!value.IsObject()) continue;
        if (key == "s") {
            auto selector = std::make_shared<SelectorRange>();
            parseTextSelector(layer, *selector, value);
            animator->selectorMixer()->addSelector(selector);
        } else if (key == "a") {
            for (const auto& property : value.GetObject()) {
                if (!property.value.IsObject()) continue;
                const char* matchName = animatorStreamOf(JsonReader::Name(property));
                if (matchName == nullptr) continue;
                // Skew, colour, stroke width and tracking properties own several streams; their
                // later members fill the property the first one created.
                auto animation = ZE2_StreamConstructor::GetTextAnimation(animator.get(), matchName);
                if (!animation) continue;
                // The animation is added before the stream is fetched, because the lookup goes
                // through the animator's properties and not through the animation itself.
                animator->addAnimation(animation);
                auto stream = std::dynamic_pointer_cast<KeyframeStream>(
                    animator->properties()->stream(matchName));
                BMSetStreamValue(property.value, stream, layer);
            }
            // Reached once the properties have been filled. An "a" object that yields no property
            // still adds the animator.
            if (!added && provider.defaultAnimatorGroup()) {
                provider.defaultAnimatorGroup()->addTextAnimator(animator, -1);
                added = true;
            }
        }
    }
}

void ParseBodymovin::parseTextSelector(RenderLayer* layer, SelectorRange& selector,
                                       const JsonValue& object) {
    // The units are settled before the main loop because they decide which stream "s", "e" and "o"
    // fill, and "r" may come after those members in the file.
    int32_t units = SelectorRange::kPercentage;
    if (const JsonValue* value = JsonReader::Find(object, "r")) {
        if (readInteger(*value, units)) {
            selector.setUnits(units);
        } else {
            // Restores the default in case the failed read changed units; the selector's own
            // setting is not touched.
            units = SelectorRange::kPercentage;
        }
    }
    for (const auto& member : object.GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        int32_t integer = 0;
        // Already handled above, ahead of the loop.
        if (key == "r") continue;
        if (key == "b") {
            if (readInteger(value, integer)) selector.setBasis(integer);
        } else if (key == "sh") {
            if (readInteger(value, integer)) selector.setShape(integer);
        } else if (key == "rn") {
            // Exporters write the switch as true or as the number 1.
            selector.setRandomEnable((value.IsBool() && value.GetBool()) ||
                                     (readInteger(value, integer) && integer == 1));
        } else if (value.IsObject()) {
            // The keys in the table are distinct, so at most one row matches, and a member without
            // a row is ignored.
            for (const SelectorMember& row : kSelectorMembers) {
                if (key != row.key) continue;
                // Units other than percentage select the index names: "s" fills "ADBE Text Percent
                // Start" for percentage and "ADBE Text Index Start" otherwise, while "xe" fills
                // the same stream in both cases.
                const char* name =
                    units == SelectorRange::kPercentage ? row.percentName : row.indexName;
                BMSetStreamValue(value, selector.streamByMatchName(name), layer);
            }
        }
    }
}

}  // namespace Tolvane::Core
