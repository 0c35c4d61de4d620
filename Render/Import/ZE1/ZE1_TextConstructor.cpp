/*
 * Turns a JSON text description into the state of a text layer's provider: its Source Text, and
 * the name, size and animators of its default group. ConstructText leads: it reads the style,
 * loads the texts, merges the two, and then builds animators with their properties and selectors.
 * Key data comes in two forms, one naming a frame per entry and one giving a first frame followed
 * by consecutive values. Tables map JSON members to stream match names, so a new member usually
 * needs a new row and no new code. Data of an unexpected shape is skipped rather than reported.
 */
#include "Render/Import/ZE1/ZE1_TextConstructor.h"

#include <cstdint>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/ZE1/ZE1_FrameData.h"
#include "Render/Import/ZE2/ZE2_StreamConstructor.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Text/Animators/AnimateDocument.h"
#include "Render/Text/Animators/BaseAnimation.h"
#include "Render/Text/Animators/SelectorMixer.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "Render/Text/Animators/TextAnimator.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Text/TextBuilder.h"
#include "Render/Text/TextDocument.h"
#include "Render/Tree/Layers/RenderTextLayer.h"

namespace Tolvane::Core {

namespace {

// Where an animator member's streams take their values from.
enum class From {
    Self,     // the member's own value
    Sub,      // a member of the member's object
    Sibling,  // another member of the animator object
};

struct StreamRow {
    From from;
    // For Sub the key is looked up inside the member's object, for Sibling in the animator object
    // around it.
    const char* key;  // the sub-member or sibling member (unused for Self)
    const char* matchName;
};

// One animator member: the property it creates (through the first stream's match name) and the
// streams it fills.
struct AnimatorRow {
    const char* member;
    // A row with fewer than five streams leaves the rest zero-initialised, and their null
    // matchName ends the loop in LoadTextAnimator. A row that uses all five is ended by the array
    // bound, so a sixth stream needs a larger array.
    StreamRow streams[5];
};

// The first stream of a row also selects the property to create, so its position matters.
// "skew_axis" is no member of its own here: it is read when "skew" is present as an object, and an
// animator holding "skew_axis" alone creates nothing from it.
constexpr AnimatorRow kAnimatorRows[] = {
    {"anchor", {{From::Self, "", "ADBE Text Anchor Point 3D"}}},
    {"position", {{From::Self, "", "ADBE Text Position 3D"}}},
    {"scale", {{From::Self, "", "ADBE Text Scale 3D"}}},
    {"skew",
     {{From::Self, "", "ADBE Text Skew"}, {From::Sibling, "skew_axis", "ADBE Text Skew Axis"}}},
    {"rotate", {{From::Self, "", "ADBE Text Rotation"}}},
    {"opacity", {{From::Self, "", "ADBE Text Opacity"}}},
    {"text_fill",
     {{From::Sub, "color", "ADBE Text Fill Color"},
      {From::Sub, "opacity", "ADBE Text Fill Opacity"},
      {From::Sub, "hue", "ADBE Text Fill Hue"},
      {From::Sub, "saturation", "ADBE Text Fill Saturation"},
      {From::Sub, "brightness", "ADBE Text Fill Brightness"}}},
    {"text_stroke",
     {{From::Sub, "color", "ADBE Text Stroke Color"},
      {From::Sub, "opacity", "ADBE Text Stroke Opacity"},
      {From::Sub, "hue", "ADBE Text Stroke Hue"},
      {From::Sub, "saturation", "ADBE Text Stroke Saturation"},
      {From::Sub, "brightness", "ADBE Text Stroke Brightness"}}},
    {"text_track",
     {{From::Sub, "amount", "ADBE Text Tracking Amount"},
      {From::Sub, "track_type", "ADBE Text Track Type"}}},
    {"line_spacing", {{From::Self, "", "ADBE Text Line Spacing"}}},
};

// Selector members and the streams they fill ("start", "end" and "offset" by the units).
struct SelectorRow {
    const char* member;
    // Used when the selector's units are percentages; indexName serves any other unit.
    const char* percentName;
    const char* indexName;
};

// Smoothness and the two eases do not depend on the units, so they repeat one name in both columns
// and the lookup needs no special case.
constexpr SelectorRow kRangeRows[] = {
    {"start", "ADBE Text Percent Start", "ADBE Text Index Start"},
    {"end", "ADBE Text Percent End", "ADBE Text Index End"},
    {"offset", "ADBE Text Percent Offset", "ADBE Text Index Offset"},
    {"smoothness", "ADBE Text Selector Smoothness", "ADBE Text Selector Smoothness"},
    {"easeHigh", "ADBE Text Levels Max Ease", "ADBE Text Levels Max Ease"},
    {"easeLow", "ADBE Text Levels Min Ease", "ADBE Text Levels Min Ease"},
};

// These members are read from the selector's "options" object, while the range rows are read from
// the selector itself.
constexpr SelectorRow kOptionRows[] = {
    {"mode", "ADBE Text Selector Mode", "ADBE Text Selector Mode"},
    {"amount", "ADBE Text Selector Max Amount", "ADBE Text Selector Max Amount"},
    {"random_seed", "ADBE Text Random Seed", "ADBE Text Random Seed"},
};

constexpr int32_t kRangeSelectorType = 1;

bool nameIs(const JsonValue::Member& member, const char* name) {
    return JsonReader::Name(member) == name;
}

// A keyframe value from a string or a number, by the stream's value type.
bool scalarValue(const JsonValue& json, int valueType, PropertyValue& out) {
    // The stream's type decides how a string is read: as a colour, as the content of an otherwise
    // default document, or as plain text. ConstructText later replaces those default document
    // members with the style.
    if (json.IsString()) {
        const std::string text(json.GetString(), json.GetStringLength());
        if (valueType == PropertyValue::kColor) {
            out = PropertyValue(ColorT<float>(text));
        } else if (valueType == PropertyValue::kTextDocument) {
            TextDocument document;
            document.content = text;
            out = PropertyValue(document);
        } else {
            out = PropertyValue(text);
        }
        return true;
    }
    // A number stays a plain number whatever type the stream holds.
    double number = 0.0;
    if (JsonReader::ToDouble(json, number)) {
        out = PropertyValue(number, PropertyValue::kNumber);
        return true;
    }
    return false;
}

// The numbers of an array whose first element is a number; a missing or non-numeric element
// after the first counts as 0.
bool leadingNumbers(const JsonValue& json, float (&xyz)[3]) {
    // A single-element array is refused. [4, 7] gives 4, 7, 0, and from a longer array the first
    // three elements are taken; whether that length is acceptable is left to the caller.
    if (!json.IsArray() || json.Size() < 2 || !json[0].IsNumber()) return false;
    for (rapidjson::SizeType i = 0; i < 3; ++i) {
        xyz[i] = 0.0f;
        if (i < json.Size()) JsonReader::ToFloat(json[i], xyz[i]);
    }
    return true;
}

// A value of the indexed form: arrays of exactly two or three numbers are plain vectors.
bool indexedValue(const JsonValue& json, int valueType, PropertyValue& out) {
    // Here the array's length picks the vector kind and the stream's type is not consulted: [1, 2]
    // becomes a 2D value, [1, 2, 3] a 3D value, and four numbers are refused.
    if (scalarValue(json, valueType, out)) return true;
    float xyz[3];
    if (!leadingNumbers(json, xyz)) return false;
    if (json.Size() == 3) {
        // The false flag marks a plain vector; frameValue passes true in the same place for
        // spatial streams.
        out = PropertyValue(Vec3T<float>(xyz[0], xyz[1], xyz[2]), false);
        return true;
    }
    if (json.Size() == 2) {
        out = PropertyValue(Vec2T<float>(xyz[0], xyz[1]), false);
        return true;
    }
    return false;
}

// A value of the per-frame form: arrays become the vector kind the stream holds.
bool frameValue(const JsonValue& json, int valueType, PropertyValue& out) {
    if (scalarValue(json, valueType, out)) return true;
    float xyz[3];
    if (!leadingNumbers(json, xyz)) return false;
    // The stream's type, not the array's length, picks the vector kind. [10, 20] in a 3D stream
    // becomes (10, 20, 0), and [10, 20, 30] in a 2D stream loses the 30.
    switch (valueType) {
        case PropertyValue::kSpatial2D:
        case PropertyValue::kVector2D:
            out =
                PropertyValue(Vec2T<float>(xyz[0], xyz[1]), valueType == PropertyValue::kSpatial2D);
            return true;
        case PropertyValue::kSpatial3D:
        case PropertyValue::kVector3D:
            out = PropertyValue(Vec3T<float>(xyz[0], xyz[1], xyz[2]),
                                valueType == PropertyValue::kSpatial3D);
            return true;
        default:
            // An array has no meaning for the remaining types, so a colour stream given [1, 0, 0]
            // gets no key from it.
            return false;
    }
}

// The stream of a property under that match name.
std::shared_ptr<KeyframeStream> propertyStream(const BaseAnimation& property,
                                               const std::string& matchName) {
    for (const std::shared_ptr<KeyframeStream>& stream : property.streams()) {
        if (stream && stream->matchName() == matchName) return stream;
    }
    // Null is an acceptable answer, because LoadTextAnimationData ignores a null stream.
    return nullptr;
}

// The Source Text document that the style the builder read gives: every member of the builder's
// state except faux bold and italic and stroke-all, with standard line spacing following the
// adaptive switch.
TextDocument documentOf(const TextBuilder& builder) {
    TextDocument document = builder.toDocument();
    document.strokeStyleAll = false;
    document.bs = 0.0f;
    document.fauxBold = false;
    document.fauxItalic = false;
    document.standardLineSpace = builder.adaptive;
    return document;
}

// Rewrites the document of every keyframe of the stream, or its default without keyframes.
template <class Edit>
void editDocuments(const std::shared_ptr<KeyframeStream>& stream, Edit edit) {
    if (!stream) return;
    // Without keyframes the default value carries the text. If it holds no document, the edit
    // starts from an empty one, so the stream ends up with a document either way.
    if (stream->keyframeSize() == 0) {
        const std::shared_ptr<PropertyValue>& value = stream->defaultValue();
        const TextDocument* held = value ? value->payload<TextDocument>() : nullptr;
        TextDocument document = held != nullptr ? *held : TextDocument();
        edit(document);
        stream->setDefaultValue(PropertyValue(document));
        return;
    }
    for (const auto& key : stream->keyframes()) {
        const std::shared_ptr<PropertyValue>& value = key.second->value();
        const TextDocument* held = value ? value->payload<TextDocument>() : nullptr;
        // A key that holds no document is left as it is, unlike a missing default, which is
        // created.
        if (held == nullptr) continue;
        TextDocument document = *held;
        edit(document);
        // The held document is const, so a copy is edited and handed back to the stream at the
        // same key time.
        stream->setKeyframeValue(key.first, PropertyValue(document));
    }
}

}  // namespace

void ZE1_TextConstructor::ConstructText(RenderTextLayer* layer, Config* config,
                                        const JsonValue& description) {
    if (layer == nullptr || !layer->provider() || !description.IsObject()) return;
    TextSourceProvider& provider = *layer->provider();
    // The group may be null. Name, size and animators are then skipped, while the style and the
    // Source Text are still loaded.
    const std::shared_ptr<TextAnimatorGroup>& group = provider.defaultAnimatorGroup();

    // Stays a default document when there is no "text_property" or no builder, and is then what
    // the steps below apply.
    TextDocument style;
    const std::shared_ptr<TextBuilder>& builder = provider.getTextBuilder();
    const JsonValue* property = JsonReader::GetObject(description, "text_property");
    if (property != nullptr && builder) {
        // Font file names come from the template: the resolver keeps them inside its folder.
        const TemplatePathResolver resolver =
            config != nullptr ? config->resolver() : TemplatePathResolver(std::string());
        builder->loadFromJson(*property, config != nullptr ? &resolver : nullptr);
        style = documentOf(*builder);
    }

    std::string name;
    if (group && JsonReader::GetString(description, "description", name)) group->setName(name);

    const std::shared_ptr<KeyframeStream>& stream = provider.sourceTextStream();
    if (const JsonValue* document = JsonReader::GetObject(description, "document")) {
        LoadTextAnimationIndexedData(layer, config, stream, *document);
    }
    if (stream && stream->keyframeSize() > 0) {
        // The keys give the texts; everything else comes from the style.
        editDocuments(stream, [&style](TextDocument& document) {
            // The text is taken out first because assigning the style replaces the whole document,
            // content included. A key reading "Hello" keeps that text and gets its other members
            // from the style.
            std::string content = std::move(document.content);
            document = style;
            document.content = std::move(content);
        });
    } else if (provider.documentAnimator()) {
        // Without keys (or without "document" at all) the style's document is the Source Text:
        // an empty one would draw nothing and leave nothing to replace.
        provider.documentAnimator()->setContent(style);
    }

    int32_t size = 0;
    const JsonValue* sizeValue = JsonReader::AtPointer(description, "/text_property/size");
    // The group's size is set apart from the style the builder read. A missing or unconvertible
    // size leaves the group's value unchanged.
    if (group && sizeValue != nullptr && JsonReader::ToInt32(*sizeValue, size)) {
        group->setTextSize(size);
    }

    const JsonValue* animators = JsonReader::GetArray(description, "animator");
    if (!group || animators == nullptr) return;
    const double fps = ZE1_FrameData::ParentFrameRate(layer);
    for (const JsonValue& element : animators->GetArray()) {
        // One past the table's count is enough for the tree to be refused when it is weighed.
        if (group->animationSize() > WorkLimits::kMaxTextAnimators) break;
        // An element that is not an object adds no animator, but an object without a single known
        // member still adds an empty one.
        if (!element.IsObject()) continue;
        auto animator = std::make_shared<TextAnimator>();
        // The animator is filled completely before it joins the group.
        LoadTextAnimator(layer, config, *animator, element, fps);
        group->addTextAnimator(animator, -1);
    }
}

// Reads the indexed form, an array of objects that each carry "index" and "value"; ConstructText
// uses it for "document". The stream is enabled as soon as the array exists, even if no entry
// yields a key.
void ZE1_TextConstructor::LoadTextAnimationIndexedData(
    RenderTextLayer* layer, Config* config, const std::shared_ptr<KeyframeStream>& stream,
    const JsonValue& object) {
    const JsonValue* entries = stream ? JsonReader::GetArray(object, "value") : nullptr;
    if (entries == nullptr) return;
    stream->setEnable(true);
    const int interpolation = ZE1_FrameData::Interpolation(config, stream.get());
    const int valueType = stream->valueType();
    const double fps = ZE1_FrameData::ParentFrameRate(layer);
    // Frames beyond the 32-bit range are no frames: such an "index" is ignored.
    int32_t frame = 0;
    for (const JsonValue& entry : entries->GetArray()) {
        if (!entry.IsObject()) continue;
        // frame is declared outside the loop, so an entry without a usable "index" takes the frame
        // of the entry before it, or 0 at the start.
        JsonReader::GetInt32(entry, "index", frame);
        const JsonValue* json = JsonReader::Find(entry, "value");
        PropertyValue value;
        // An entry whose value cannot be read adds no key, but its index has already been stored
        // for the entries after it.
        if (json == nullptr || !indexedValue(*json, valueType, value)) continue;
        stream->addKeyframe(ZE1_FrameData::FrameMs(layer, frame, fps), value, interpolation);
    }
}

// Reads the per-frame form: "index" is the first frame, 0 if absent, and each array element
// belongs to the next frame. With index 10, three values land on frames 10, 11 and 12.
void ZE1_TextConstructor::LoadTextAnimationData(RenderTextLayer* layer, Config* config,
                                                const std::shared_ptr<KeyframeStream>& stream,
                                                const JsonValue& object, double fps) {
    if (!stream || !object.IsObject()) return;
    int32_t first = 0;
    JsonReader::GetInt32(object, "index", first);
    const JsonValue* values = JsonReader::Find(object, "value2");
    // "value2" takes precedence as soon as it is present. If it is not an array, nothing is
    // loaded, and "value" is not tried.
    if (values == nullptr) values = JsonReader::Find(object, "value");
    if (values == nullptr || !values->IsArray()) return;
    stream->setEnable(true);
    const int interpolation = ZE1_FrameData::Interpolation(config, stream.get());
    const int valueType = stream->valueType();
    // Counted in 64 bits so that a first frame of 2147483647 can still be advanced without
    // overflow.
    int64_t frame = first;
    // Frames come in increasing order, so every key goes to the end of the stream's map.
    for (const JsonValue& json : values->GetArray()) {
        PropertyValue value;
        if (frameValue(json, valueType, value)) {
            stream->addKeyframe(ZE1_FrameData::FrameMs(layer, frame, fps), value, interpolation);
        }
        // The frame advances even when a value was unreadable, so later values keep their places:
        // with index 5 and a bad second value, the first and third become keys at 5 and 7.
        ++frame;
    }
}

// Walks the members in the order of the JSON. "selector" adds to the animator's mixer, a member
// named in kAnimatorRows creates one property, and other names are ignored.
void ZE1_TextConstructor::LoadTextAnimator(RenderTextLayer* layer, Config* config,
                                           TextAnimator& animator, const JsonValue& object,
                                           double fps) {
    if (!object.IsObject()) return;
    for (const auto& member : object.GetObject()) {
        if (nameIs(member, "selector")) {
            if (!member.value.IsArray()) continue;
            for (const JsonValue& element : member.value.GetArray()) {
                std::shared_ptr<BaseSelector> selector =
                    LoadTextSelector(layer, config, element, fps);
                // LoadTextSelector gives null for a selector it does not handle; the remaining
                // elements are still read.
                if (selector) animator.selectorMixer()->addSelector(selector);
            }
            continue;
        }
        // Apart from "selector", a member has to be an object holding its key data, so a bare
        // number such as "opacity": 50 creates no property.
        if (!member.value.IsObject()) continue;
        for (const AnimatorRow& row : kAnimatorRows) {
            if (!nameIs(member, row.member)) continue;
            // One property serves the whole row: "text_fill" creates a single property and fills
            // up to five of its streams.
            std::shared_ptr<BaseAnimation> property =
                ZE2_StreamConstructor::GetTextAnimation(&animator, row.streams[0].matchName);
            if (!property) break;
            for (const StreamRow& streamRow : row.streams) {
                if (streamRow.matchName == nullptr) break;
                const JsonValue* data = nullptr;
                switch (streamRow.from) {
                    case From::Self:
                        data = &member.value;
                        break;
                    case From::Sub:
                        data = JsonReader::Find(member.value, streamRow.key);
                        break;
                    case From::Sibling:
                        data = JsonReader::Find(object, streamRow.key);
                        break;
                }
                // An absent sub-member or sibling leaves its stream as the property created it,
                // and the rest of the row is still read.
                if (data == nullptr) continue;
                LoadTextAnimationData(layer, config, propertyStream(*property, streamRow.matchName),
                                      *data, fps);
            }
            // Added even when none of its streams received data; the member's presence is what
            // counts.
            animator.addAnimation(property);
            break;
        }
    }
}

// Builds a range selector, or returns null when the element is not an object or its "type" is
// missing or not 1.
std::shared_ptr<BaseSelector> ZE1_TextConstructor::LoadTextSelector(RenderTextLayer* layer,
                                                                    Config* config,
                                                                    const JsonValue& object,
                                                                    double fps) {
    int32_t type = 0;
    if (!object.IsObject() || !JsonReader::GetInt32(object, "type", type) ||
        type != kRangeSelectorType) {
        return nullptr;
    }
    auto selector = std::make_shared<SelectorRange>();
    // The units are settled before the members are walked, because they choose the match names
    // below and JSON may list "options" after "start".
    int32_t units = SelectorRange::kPercentage;
    const JsonValue* unitValue = JsonReader::AtPointer(object, "/options/unit");
    if (unitValue != nullptr && JsonReader::ToInt32(*unitValue, units)) {
        selector->setUnits(units);
    } else {
        // Restores the default for a missing or unconvertible unit, so that the percentage names
        // are used below.
        units = SelectorRange::kPercentage;
    }
    const bool percent = units == SelectorRange::kPercentage;
    auto fill = [&](const SelectorRow* rows, size_t count, const JsonValue::Member& member) {
        for (size_t i = 0; i < count; ++i) {
            if (!nameIs(member, rows[i].member)) continue;
            // With percentages "start" fills "ADBE Text Percent Start", with any other unit "ADBE
            // Text Index Start".
            const char* matchName = percent ? rows[i].percentName : rows[i].indexName;
            LoadTextAnimationData(layer, config, selector->streamByMatchName(matchName),
                                  member.value, fps);
            return;
        }
    };
    for (const auto& member : object.GetObject()) {
        if (!nameIs(member, "options")) {
            // Members without a row, such as "type", match nothing in the table and are ignored.
            fill(kRangeRows, sizeof(kRangeRows) / sizeof(kRangeRows[0]), member);
            continue;
        }
        if (!member.value.IsObject()) continue;
        for (const auto& option : member.value.GetObject()) {
            int32_t number = 0;
            bool enabled = false;
            // The conversion is part of the condition, so a "basis" that is no number falls
            // through to the table, where no row has that name, and the selector keeps its own
            // setting. The same holds for "shape".
            if (nameIs(option, "basis") && JsonReader::ToInt32(option.value, number)) {
                selector->setBasis(number);
            } else if (nameIs(option, "shape") && JsonReader::ToInt32(option.value, number)) {
                selector->setShape(number);
            } else if (nameIs(option, "random") && option.value.IsBool()) {
                JsonReader::ToBool(option.value, enabled);
                selector->setRandomEnable(enabled);
            } else {
                fill(kOptionRows, sizeof(kOptionRows) / sizeof(kOptionRows[0]), option);
            }
        }
    }
    return selector;
}

// Sets the two switches on every keyed document, or on the default when there are no keys, and
// leaves text and style alone. Call it after ConstructText, which sets standardLineSpace from the
// style's adaptive switch and would overwrite both values.
void ZE1_TextConstructor::MarkFixedText(RenderTextLayer* layer) {
    if (layer == nullptr || !layer->provider()) return;
    editDocuments(layer->provider()->sourceTextStream(), [](TextDocument& document) {
        document.adaptive = true;
        document.standardLineSpace = false;
    });
}

}  // namespace Tolvane::Core
