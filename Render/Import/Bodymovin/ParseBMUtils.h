// Readers that turn the animatable values of a Bodymovin description into engine streams: static
// values and keyframe lists, shape paths, shape items, gradients, masks, effects and layer
// styles. They keep no state; the tree builder (ParseBodymovin) calls them per layer.
//
// Keyframes follow the format's easing: a key's "o" and "i" shape the segment from that key to
// the next, so key k's "o" becomes its out tangent and its "i" the next key's in tangent ("to"
// and "ti" likewise for motion paths). Key times are frames of the layer's composition, turned
// into milliseconds of the layer's own time.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/GradientProperty.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/BlendMode.h"

namespace Tolvane::Core {

class KeyframeStream;
class PLBrush;
class PLFillBrush;
class PLGradientPattern;
class PLGroup;
class PLPath;
class PLPathData;
class PLStrokeBrush;
class RenderEffect;
class RenderLayer;
class RenderLayerStyle;
class TextDocument;

// One keyframe while a property is read.
struct BMKeyframe {
    std::shared_ptr<PropertyValue> value;
    double time = 0.0;
    bool hold = false;
    bool hasIn = false;
    bool hasOut = false;
    Vec2T<float> in;
    Vec2T<float> out;
    Vec3T<float> spatialIn;
    Vec3T<float> spatialOut;
    bool spatial = false;
};

// A blend table that maps the format's blend numbers to engine modes; numbers outside
// 0..length-1 are left as they are.
struct BMBlendTable {
    const BlendMode* modes = nullptr;
    int length = 0;
};

// --- Values and keyframes ---

// Fills stream from an animatable property ({"a": .., "k": ..}): one value becomes the default,
// a list of keys becomes keyframes. Enables the stream. Nothing for a null stream or layer.
void BMSetStreamValue(const JsonValue& property, const std::shared_ptr<KeyframeStream>& stream,
                      RenderLayer* layer, const BMBlendTable& table = BMBlendTable());
// A JSON value as a value of the stream's type (valueType, with the stream's default where a
// component is missing); false, out unchanged, when it has no such shape.
bool BMSetProperty(const JsonValue& json, PropertyValue& out, int valueType,
                   const PropertyValue* streamDefault, const BMBlendTable& table);
// A finite number; anything else leaves out untouched and gives false.
bool BMReadNumber(const JsonValue& value, double& out);
// Consecutive numbers of an array into a colour (alpha 1 unless a fourth is given), a vector.
bool BMSetColor(const JsonValue& array, ColorT<float>& out);
bool BMSetVec2(const JsonValue& array, Vec2T<double>& out);
bool BMSetVec3(const JsonValue& array, Vec3T<float>& out);
// An easing handle {"x": .., "y": ..}; each member a number or an array whose first number is
// taken. False when neither member gave a number.
bool BMSetVec2Dic(const JsonValue& object, Vec2T<float>& out);
// "t", "h", "i", "o", "ti", "to" of one key object into key (its value is not read).
void BMParseKeyframe(const JsonValue& object, BMKeyframe& key);

// A shape path {"i", "o", "v", "c"} into data; false with a log line when the arrays are missing
// or of different lengths.
bool BMParsePathData(PLPathData& data, const JsonValue& value);
// Fills the path stream of path from a shape property.
void BMParsePoint(const std::shared_ptr<PLPath>& path, const JsonValue& property,
                  RenderLayer* layer);

// --- Shapes ---

void BMParseShapeGroup(const std::shared_ptr<PLGroup>& group, const JsonValue& items,
                       RenderLayer* layer);
void BMParsePath(const std::shared_ptr<PLPath>& path, const JsonValue& item, RenderLayer* layer);
void BMParseRect(const std::shared_ptr<PLPath>& rect, const JsonValue& item, RenderLayer* layer);
void BMParseEllipse(const std::shared_ptr<PLPath>& ellipse, const JsonValue& item,
                    RenderLayer* layer);
void BMParsePolyStar(const std::shared_ptr<PLPath>& star, const JsonValue& item,
                     RenderLayer* layer);
void BMParseDirection(PLPath* path, const JsonValue& item);
void BMParseFill(PLFillBrush* brush, const JsonValue& item);
void BMParseStroke(PLStrokeBrush* brush, const JsonValue& item, RenderLayer* layer);
void BMParseGradient(PLGradientPattern* pattern, const JsonValue& item, RenderLayer* layer);
// count colour stops of four numbers, then opacity stops of two, read up to the array's end.
void BMParseColorStop(GradientProperty::GradientData& data, int count, const JsonValue& array);

// --- Text ---

// A colour array as a packed 0xAARRGGBB word (channels clamped to 0..1, alpha 1 unless a fourth
// number is given); false, out unchanged, when the array holds fewer than three numbers.
bool BMPackColor(const JsonValue& array, uint32_t& out);
// The members of a text document keyframe's "s" into document; members of the wrong type leave
// their field as it was. Box text needs both "ps" and "sz".
void BMParseTextDocument(const JsonValue& object, TextDocument& document);

// --- Effects and styles ---

// The parameters ("ef": [{"mn", "v"}]) of an effect item, by match name.
void BMParseEffectItem(RenderEffect* effect, const JsonValue& item, RenderLayer* layer);
// The members of a layer-style item into the style's streams named in table (pairs of the
// member key and the stream's match name, ending with a null key); "bm" goes through the style
// blend table. Nothing for a null style.
struct BMStyleMember {
    const char* key;
    const char* matchName;
};
void BMParseLayerStyle(RenderLayerStyle* style, const JsonValue& item, RenderLayer* layer,
                       const BMStyleMember* members, const BMBlendTable& table);

}  // namespace Tolvane::Core
