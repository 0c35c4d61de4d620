// Shape items of a Bodymovin shape layer into the layer's shape tree.
#include <algorithm>
#include <cmath>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Import/Bodymovin/BMKeyWriter.h"
#include "Render/Import/Bodymovin/BMUndrawnItems.h"
#include "Render/Import/Bodymovin/ParseBMUtils.h"
#include "Render/Import/Model/TypeConverter.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLEllipse.h"
#include "Render/Shape/PLGradientFillBrush.h"
#include "Render/Shape/PLGradientStrokeBrush.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLPolyStar.h"
#include "Render/Shape/PLRect.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"

namespace Tolvane::Core {

namespace {

// Composite order of the format's brushes: each paints below the ones listed before it.
constexpr PLCompositeOrder kCompositeBelow = 1;

// Pairs a member key of the JSON item with the match name of the stream it fills. Tables of these
// are passed to fillStreams by array reference, so the row count is deduced and no terminating row
// is needed.
struct MemberStream {
    const char* key;
    const char* matchName;
};

// Fills, from the members of item that are objects, the streams of group named in members.
template <size_t N>
void fillStreams(const std::shared_ptr<NamedGroupStream>& group, const JsonValue& item,
                 const MemberStream (&members)[N], RenderLayer* layer) {
    if (!group) return;
    for (const MemberStream& member : members) {
        const JsonValue* value = JsonReader::GetObject(item, member.key);
        // A member that is absent or not an object leaves its stream as it was, so the value the
        // shape was built with stays in force.
        if (value == nullptr) continue;
        BMSetStreamValue(*value, group->getKeyframeStreamByMatchName(member.matchName), layer);
    }
}

// Single-member form of fillStreams, for streams the caller already holds, such as a brush's
// opacity stream, which is reached by an accessor and not by match name.
void fillStream(const JsonValue& item, const char* key,
                const std::shared_ptr<KeyframeStream>& stream, RenderLayer* layer) {
    if (const JsonValue* value = JsonReader::GetObject(item, key)) {
        BMSetStreamValue(*value, stream, layer);
    }
}

// Hiding clears the enabled flag on the item's stream group; the item itself still goes into the
// tree and keeps its parsed values.
void hide(const std::shared_ptr<NamedGroupStream>& group) {
    if (group) group->removeFlag(BaseStream::kFlagEnabled);
}

// Callers use out only when this returns true, or reset it themselves as the gradient stop count
// does, because a failed conversion says nothing about what out holds.
bool readInt(const JsonValue& value, int32_t& out) {
    return JsonReader::IsInteger(value) && JsonReader::ToInt32(value, out);
}

// A "tr" item creates no shape: it writes into the transform group that the enclosing group
// already owns. A second "tr" in the same array therefore writes to the same streams again.
void parseTransform(PLGroup& group, const JsonValue& item, RenderLayer* layer) {
    static const MemberStream kMembers[] = {
        {"a", "ADBE Vector Anchor"},        {"p", "ADBE Vector Position"},
        {"s", "ADBE Vector Scale"},         {"sk", "ADBE Vector Skew"},
        {"sa", "ADBE Vector Skew Axis"},    {"r", "ADBE Vector Rotation"},
        {"o", "ADBE Vector Group Opacity"},
    };
    fillStreams(group.transformGroup(), item, kMembers, layer);
}

void setBlendMode(PLBrush* brush, const JsonValue& value) {
    int32_t mode = 0;
    // The number is used as an index into the conversion table, so the range check has to come
    // first. A value that is negative, too large or not an integer leaves the brush with the blend
    // mode it had.
    if (readInt(value, mode) && mode >= 0 && mode < TypeConverter::AE_Shape_Blend_Modes_Count) {
        brush->setBlendMode(TypeConverter::AE_Shape_Blend_Modes[mode]);
    }
}

// Adds the item of type ty to group; false when ty names no supported item.
bool addItem(const std::shared_ptr<PLGroup>& group, const std::string& ty, const JsonValue& item,
             RenderLayer* layer, bool hidden) {
    if (ty == "gr") {
        const JsonValue* items = JsonReader::GetArray(item, "it");
        // Leaving before the child is built keeps a group without an item array out of the tree.
        if (items == nullptr) return false;
        auto child = std::make_shared<PLGroup>(group->owner());
        group->addGroup(child, -1);
        // Groups nest by mutual recursion: this call walks the child's items and comes back to
        // addItem for each drawable one.
        BMParseShapeGroup(child, *items, layer);
        // Disables the child's own stream group; the items inside it keep whatever state their own
        // "hd" gave them.
        if (hidden) hide(child->streamGroup());
        return true;
    }
    std::shared_ptr<PLPath> path;
    if (ty == "sh") {
        path = std::make_shared<PLPath>();
        BMParsePath(path, item, layer);
    } else if (ty == "rc") {
        // The zeros are starting arguments. BMParseRect then fills size, position and roundness
        // from the item where those members are present.
        path = std::make_shared<PLRect>(Vec2T<float>(0, 0), Vec2T<float>(0, 0), 0.0f);
        BMParseRect(path, item, layer);
    } else if (ty == "el") {
        path = std::make_shared<PLEllipse>(Vec2T<float>(0, 0), Vec2T<float>(0, 0));
        BMParseEllipse(path, item, layer);
    } else if (ty == "sr") {
        int32_t sy = 0;
        const JsonValue* kind = JsonReader::Find(item, "sy");
        // Only the integer 2 selects a polygon. A missing "sy", a non-integer or another number
        // gives a star. The kind has to be known here because it is a constructor argument.
        const bool polygon = kind != nullptr && readInt(*kind, sy) && sy == 2;
        path = std::make_shared<PLPolyStar>(polygon ? kPLPolyStarPolygon : kPLPolyStarStar, 0.0f,
                                            Vec2T<float>(0, 0), 0.0f, 0.0f);
        BMParsePolyStar(path, item, layer);
    }
    // Path items finish here, so the brush branches below deal only with types that are not paths.
    if (path) {
        if (hidden) hide(path->streamGroup());
        group->addPath(path, -1);
        return true;
    }
    std::shared_ptr<PLBrush> brush;
    if (ty == "fl") {
        // White is the starting colour and remains when the item has no "c" object.
        auto fill = std::make_shared<PLSolidFillBrush>(1.0f, 1.0f, 1.0f);
        fillStream(item, "c",
                   fill->streamGroup()->getKeyframeStreamByMatchName("ADBE Vector Fill Color"),
                   layer);
        fillStream(item, "o", fill->opacityStream(), layer);
        BMParseFill(fill.get(), item);
        brush = fill;
    } else if (ty == "st") {
        auto stroke = std::make_shared<PLSolidStrokeBrush>(1.0f, 1.0f, 1.0f);
        fillStream(item, "c",
                   stroke->streamGroup()->getKeyframeStreamByMatchName("ADBE Vector Stroke Color"),
                   layer);
        fillStream(item, "o", stroke->opacityStream(), layer);
        BMParseStroke(stroke.get(), item, layer);
        brush = stroke;
    } else if (ty == "gf") {
        auto fill = std::make_shared<PLGradientFillBrush>();
        fillStream(item, "o", fill->opacityStream(), layer);
        BMParseFill(fill.get(), item);
        // BMParseFill and BMParseGradient both walk the same item but act on different keys: the
        // fill takes "r" and "bm", the gradient takes "s", "e", "h", "a", "t" and "g". Adding a
        // key to one of them means checking that the other does not use it.
        BMParseGradient(fill.get(), item, layer);
        brush = fill;
    } else if (ty == "gs") {
        auto stroke = std::make_shared<PLGradientStrokeBrush>();
        fillStream(item, "o", stroke->opacityStream(), layer);
        BMParseStroke(stroke.get(), item, layer);
        // As with the gradient fill, the stroke and gradient passes share the item without acting
        // on a common key.
        BMParseGradient(stroke.get(), item, layer);
        brush = stroke;
    }
    // Neither a path nor a brush was built, so ty is not a type handled here and the group stays
    // unchanged.
    if (!brush) return false;
    if (hidden) hide(brush->streamGroup());
    group->addBrush(brush, -1);
    return true;
}

}  // namespace

// Entry point for one item array, used for nested groups as well. Items are handled in array order
// and a bad one is skipped, so its siblings still load. A null group or a value that is not an
// array changes nothing.
void BMParseShapeGroup(const std::shared_ptr<PLGroup>& group, const JsonValue& items,
                       RenderLayer* layer) {
    if (!group || !items.IsArray()) return;
    // This is null when layer is null or is not a shape layer; the item limit below is then not
    // applied.
    auto* shapeLayer = dynamic_cast<RenderShapeLayer*>(layer);
    for (const JsonValue& item : items.GetArray()) {
        if (!item.IsObject()) {
            ZELogError("BMParse: error shape");
            continue;
        }
        // "hd" hides the item it is on, not its siblings.
        bool hidden = false;
        JsonReader::GetBool(item, "hd", hidden);
        std::string ty;
        // An item without a string "ty" is dropped before the item limit is consulted.
        if (!JsonReader::GetString(item, "ty", ty)) continue;
        // Transforms are handled ahead of the limit check and without regard to "hd", since they
        // set streams of the existing group and add no item.
        if (ty == "tr") {
            parseTransform(*group, item, layer);
            continue;
        }
        // Merge paths, repeaters, rounded corners, trim paths and unknown items add nothing;
        // the render manager notes the first four kinds (unless hidden, when they would change
        // nothing), so that the user hears of them.
        if (const char* kind = BMUndrawnItemKind(ty)) {
            if (!hidden && layer != nullptr && layer->manager() != nullptr) {
                layer->manager()->noteUndrawnItem(kind);
            }
            // This sits outside the inner condition so that a hidden item, or one met without a
            // manager, is skipped just like a reported one.
            continue;
        }
        // Past the table's count for the layer no more items are built: the one past it is
        // enough for the tree to be refused when it is weighed.
        if (shapeLayer != nullptr && !shapeLayer->admitsShapeItem()) return;
        // The result is ignored on purpose of flow: an item that addItem turns down is simply left
        // out and the loop goes on to the next.
        addItem(group, ty, item, layer, hidden);
    }
}

// Free-form paths keep their outline in "ks", which BMParsePoint turns into the path's points.
// Unlike the rectangle, ellipse and star parsers, this one does not read the direction member "d".
void BMParsePath(const std::shared_ptr<PLPath>& path, const JsonValue& item, RenderLayer* layer) {
    if (!path || !item.IsObject()) return;
    if (const JsonValue* shape = JsonReader::GetObject(item, "ks")) {
        BMParsePoint(path, *shape, layer);
    }
}

// The direction is a plain integer and not an animated stream. With 3 the path is reversed and
// with any other integer it is normal; if "d" is missing or not an integer, the direction the path
// already has is kept.
void BMParseDirection(PLPath* path, const JsonValue& item) {
    const JsonValue* value = JsonReader::Find(item, "d");
    int32_t d = 0;
    if (path == nullptr || value == nullptr || !readInt(*value, d)) return;
    path->setDirection(d == 3 ? kPLPathDirectionReversed : kPLPathDirectionNormal);
}

// Direction is set on the path object, while size, position and roundness go through streams and
// can therefore be keyframed.
void BMParseRect(const std::shared_ptr<PLPath>& rect, const JsonValue& item, RenderLayer* layer) {
    if (!rect || !item.IsObject()) return;
    BMParseDirection(rect.get(), item);
    static const MemberStream kMembers[] = {
        {"s", "ADBE Vector Rect Size"},
        {"p", "ADBE Vector Rect Position"},
        {"r", "ADBE Vector Rect Roundness"},
    };
    fillStreams(rect->streamGroup(), item, kMembers, layer);
}

// Same scheme as the rectangle, with no roundness member in the table.
void BMParseEllipse(const std::shared_ptr<PLPath>& ellipse, const JsonValue& item,
                    RenderLayer* layer) {
    if (!ellipse || !item.IsObject()) return;
    BMParseDirection(ellipse.get(), item);
    static const MemberStream kMembers[] = {
        {"s", "ADBE Vector Ellipse Size"},
        {"p", "ADBE Vector Ellipse Position"},
    };
    fillStreams(ellipse->streamGroup(), item, kMembers, layer);
}

// Serves stars and polygons alike; which one it is was settled when the path was constructed. The
// spelling "Roundess" belongs to the match names themselves, so correcting it would ask the stream
// group for a different name.
void BMParsePolyStar(const std::shared_ptr<PLPath>& star, const JsonValue& item,
                     RenderLayer* layer) {
    if (!star || !item.IsObject()) return;
    BMParseDirection(star.get(), item);
    static const MemberStream kMembers[] = {
        {"pt", "ADBE Vector Star Points"},         {"p", "ADBE Vector Star Position"},
        {"r", "ADBE Vector Star Rotation"},        {"ir", "ADBE Vector Star Inner Radius"},
        {"or", "ADBE Vector Star Outer Radius"},   {"is", "ADBE Vector Star Inner Roundess"},
        {"os", "ADBE Vector Star Outer Roundess"},
    };
    fillStreams(star->streamGroup(), item, kMembers, layer);
    // Counts beyond what the format's editor offers would make the outline builder allocate
    // without bound and the mesher take minutes; they are held, with a log line.
    auto* polyStar = dynamic_cast<PLPolyStar*>(star.get());
    // This has to follow fillStreams, because it works on the point counts that were just read
    // from the item. The cast yields null for a path that is not a PLPolyStar, and then nothing is
    // held.
    if (polyStar != nullptr && PLPolyStar::HoldPointKeys(*polyStar->pointsStream())) {
        ZELogWarn("BMParse: star point counts above %lld are limited",
                  static_cast<long long>(WorkLimits::kMaxStarPoints));
    }
}

// Handles what solid and gradient fills have in common. Colour, opacity and gradient stops are
// filled separately by addItem and BMParseGradient.
void BMParseFill(PLFillBrush* brush, const JsonValue& item) {
    if (brush == nullptr || !item.IsObject()) return;
    // Set before the members are read and independent of them, so an item with no members still
    // gets this order.
    brush->setCompositeOrder(kCompositeBelow);
    for (const auto& member : item.GetObject()) {
        const std::string key = JsonReader::Name(member);
        int32_t value = 0;
        if (key == "r") {
            if (readInt(member.value, value)) {
                // The value 1 means non-zero and other integers mean even-odd. Without an integer
                // "r" the brush keeps its own rule.
                brush->setFillRule(value == 1 ? kPLFillRuleNonZero : kPLFillRuleEvenOdd);
            }
        } else if (key == "bm") {
            setBlendMode(brush, member.value);
        }
    }
}

// Handles what solid and gradient strokes have in common. Width and "ml2" are objects that go to
// streams, whereas "ml", "lc" and "lj" are plain numbers set directly on the brush; a member in
// the wrong form is ignored.
void BMParseStroke(PLStrokeBrush* brush, const JsonValue& item, RenderLayer* layer) {
    if (brush == nullptr || !item.IsObject()) return;
    brush->setCompositeOrder(kCompositeBelow);
    const std::shared_ptr<NamedGroupStream>& streams = brush->streamGroup();
    for (const auto& member : item.GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        int32_t number = 0;
        if (key == "bm") {
            setBlendMode(brush, value);
        } else if (key == "w" && value.IsObject()) {
            BMSetStreamValue(
                value, streams->getKeyframeStreamByMatchName("ADBE Vector Stroke Width"), layer);
        } else if (key == "ml2" && value.IsObject()) {
            BMSetStreamValue(
                value, streams->getKeyframeStreamByMatchName("ADBE Vector Stroke Miter Limit"),
                layer);
        } else if (key == "ml" && value.IsNumber()) {
            double limit = 0.0;
            // A NaN or infinite limit is dropped here, before the value is narrowed to float.
            if (JsonReader::ToDouble(value, limit) && std::isfinite(limit)) {
                brush->setMiterLimit(JsonReader::ClampToFloat(limit));
            }
        } else if (key == "lc") {
            // The number is cast straight to the enum, so the enumerators for 1 to 3 must keep the
            // meaning the format gives those numbers. The range check keeps other values from
            // becoming an invalid enumerator.
            if (readInt(value, number) && number >= 1 && number <= 3) {
                brush->setLineCapStyle(static_cast<PLLineCapStyle>(number));
            }
        } else if (key == "lj") {
            // The same direct cast and the same 1 to 3 range apply to joins.
            if (readInt(value, number) && number >= 1 && number <= 3) {
                brush->setLineJoinStyle(static_cast<PLLineJoinStyle>(number));
            }
        }
    }
}

// Splits one flat array into colour and opacity stops. First come count groups of four (position,
// red, green, blue), then pairs (position, opacity) up to the end. With count 2, the array
// 0,1,0,0, 1,0,0,1, 0,1, 1,0.5 gives red at 0, blue at 1, opacity 1 at 0 and opacity 0.5 at 1.
void BMParseColorStop(GradientProperty::GradientData& data, int count, const JsonValue& array) {
    if (!array.IsArray()) return;
    const rapidjson::SizeType size = array.Size();
    // An entry that is not a finite number reads as 0 and still takes its place, so the entries
    // after it are not shifted into the wrong role.
    auto number = [&](rapidjson::SizeType i) {
        double value = 0.0;
        if (!array[i].IsNumber() || !JsonReader::ToDouble(array[i], value) ||
            !std::isfinite(value)) {
            return 0.0;
        }
        return value;
    };
    // Stops are keyed by an integer position. Clamping first keeps the cast in range: -0.2 becomes
    // key 0, and 1.5 shares the key of 1.0. When two stops land on the same key, the later one
    // replaces the earlier.
    auto positionKey = [](double position) {
        const double clamped = std::clamp(position, 0.0, 1.0);
        return static_cast<uint32_t>(clamped * GradientProperty::kPositionScale);
    };
    rapidjson::SizeType i = 0;
    int stop = 0;
    // The size test stops a truncated array from being read past its end. With count 3 and 10
    // numbers, stops are read at 0 and 4, then 8 + 4 exceeds 10, so the loop ends with stop at 2
    // and the last two numbers are not taken for an opacity pair.
    for (; stop < count && i + 4 <= size; ++stop, i += 4) {
        data.colorStops[positionKey(number(i))] = ColorT<float>(
            JsonReader::ClampToFloat(number(i + 1)), JsonReader::ClampToFloat(number(i + 2)),
            JsonReader::ClampToFloat(number(i + 3)), 1.0f);
    }
    // An array that ends inside its colour stops has no opacity stops.
    if (stop < count) return;
    // Continues where the colour stops ended. With a count of 0 that is index 0, so the whole
    // array is read as opacity pairs. A lone number at the end is ignored.
    for (; i + 2 <= size; i += 2) {
        data.alphaStops[positionKey(number(i))] =
            JsonReader::ClampToFloat(std::clamp(number(i + 1), 0.0, 1.0));
    }
}

// Fills the part that gradient fills and strokes share through PLGradientPattern. Geometry members
// are objects and go to streams; the type is a single number, and "g" holds the stops, either
// fixed or keyframed.
void BMParseGradient(PLGradientPattern* pattern, const JsonValue& item, RenderLayer* layer) {
    if (pattern == nullptr || !item.IsObject()) return;
    for (const auto& member : item.GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        if (key == "s") {
            if (value.IsObject()) BMSetStreamValue(value, pattern->startStream(), layer);
        } else if (key == "e") {
            if (value.IsObject()) BMSetStreamValue(value, pattern->endStream(), layer);
        } else if (key == "h") {
            if (value.IsObject()) BMSetStreamValue(value, pattern->highlightLengthStream(), layer);
        } else if (key == "a") {
            if (value.IsObject()) BMSetStreamValue(value, pattern->highlightAngleStream(), layer);
        } else if (key == "t") {
            int32_t type = 0;
            if (readInt(value, type) && pattern->typeStream()) {
                // The type goes in as the stream's default value, with no keyframe.
                pattern->typeStream()->setDefaultValue(PropertyValue(type, PropertyValue::kNumber));
            }
        } else if (key == "g" && value.IsObject()) {
            // A count that is missing, not an integer or negative becomes 0, which makes
            // BMParseColorStop treat the array as opacity pairs alone.
            int32_t count = 0;
            const JsonValue* p = JsonReader::Find(value, "p");
            if (p == nullptr || !readInt(*p, count) || count < 0) count = 0;
            // The stops lie two levels down: "g" holds the count "p" next to an object "k", and
            // that object holds the actual array in its own "k".
            const JsonValue* colors = JsonReader::GetObject(value, "k");
            if (colors == nullptr) continue;
            const JsonValue* k = JsonReader::GetArray(*colors, "k");
            // Without stops the item is read no further.
            if (k == nullptr || k->Empty()) return;
            const std::shared_ptr<KeyframeStream>& stream = pattern->colorsStream();
            if (!stream) continue;
            stream->setEnable(true);
            // The first element decides the form: a number means one flat array of stops, an
            // object means a list of keyframes. Anything else sets no value.
            if ((*k)[0].IsNumber()) {
                GradientProperty::GradientData data;
                BMParseColorStop(data, count, *k);
                // Old keyframes are removed so that the fixed gradient set next is the stream's
                // only value.
                stream->clearKeyframes();
                stream->setDefaultValue(GradientProperty(data));
            } else if ((*k)[0].IsObject()) {
                // Converts the value of one keyframe. It captures count because "p" is stored once
                // for the whole gradient and applies to every key; false reports a value that is
                // not an array.
                auto valueOf = [count](const JsonValue& json, std::shared_ptr<PropertyValue>& out) {
                    if (!json.IsArray()) return false;
                    GradientProperty::GradientData data;
                    BMParseColorStop(data, count, json);
                    out = std::make_shared<GradientProperty>(data);
                    return true;
                };
                BMKeyWriter writer(stream, layer);
                writer.read(*k, valueOf);
                writer.write();
            }
        }
    }
}

}  // namespace Tolvane::Core
