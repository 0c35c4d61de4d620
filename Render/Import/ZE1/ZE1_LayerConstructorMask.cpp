// ZE1_LayerConstructor::ParseMask: ZE1 outline data straight into mask paths.
#include <memory>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Import/ZE1/ZE1_FrameData.h"
#include "Render/Import/ZE1/ZE1_LayerConstructor.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"

namespace Tolvane::Core {

namespace {

constexpr rapidjson::SizeType kLinePoints = 2;
constexpr rapidjson::SizeType kCubicPoints = 4;

// The points of one segment, or false when any is not an array of two numbers.
bool readPoints(const JsonValue& segment, Vec2T<double>* points) {
    for (rapidjson::SizeType i = 0; i < segment.Size(); ++i) {
        const JsonValue& point = segment[i];
        if (!point.IsArray() || point.Size() < 2 || !JsonReader::ToDouble(point[0], points[i].x) ||
            !JsonReader::ToDouble(point[1], points[i].y)) {
            return false;
        }
    }
    return true;
}

// One outline object: its segments joined into one contour; null when no segment is readable
// (an additive mask without an outline would hide the whole layer).
std::shared_ptr<MaskPath> readOutline(const JsonValue& outline) {
    auto mask = std::make_shared<MaskPath>();
    bool started = false;
    if (const JsonValue* lines = JsonReader::GetArray(outline, "lines")) {
        for (const JsonValue& segment : lines->GetArray()) {
            if (!segment.IsArray()) continue;
            const rapidjson::SizeType count = segment.Size();
            if (count != kLinePoints && count != kCubicPoints) continue;
            Vec2T<double> points[kCubicPoints];
            if (!readPoints(segment, points)) continue;
            if (!started) mask->moveTo(points[0]);
            started = true;
            if (count == kLinePoints) {
                mask->lineTo(points[1]);
            } else {
                mask->cubicTo(points[1], points[2], points[3]);
            }
        }
    }
    if (!started) return nullptr;
    bool open = false;
    bool hole = false;
    JsonReader::GetBool(outline, "open", open);
    JsonReader::GetBool(outline, "hole", hole);
    if (!open) mask->closePath();
    if (hole) mask->setDirection(kPLPathDirectionReversed);
    return mask;
}

// Every outline object of every list of the array becomes a mask of the group.
void addOutlineLists(MaskGroup& group, const JsonValue& lists) {
    for (const JsonValue& list : lists.GetArray()) {
        if (!list.IsArray()) continue;
        for (const JsonValue& outline : list.GetArray()) {
            // One past the table's count is enough for the tree to be refused when it is
            // weighed.
            if (group.carriesTooManyMasks()) return;
            if (!outline.IsObject()) continue;
            if (std::shared_ptr<MaskPath> mask = readOutline(outline)) group.addMask(mask);
        }
    }
}

}  // namespace

void ZE1_LayerConstructor::ParseMask(RenderAVLayer* layer, Config* config, const JsonValue& value) {
    if (layer == nullptr || !layer->maskGroup()) return;
    MaskGroup& group = *layer->maskGroup();
    // No empty mask is added in front of the outlines, for the same reason.
    if (value.IsArray()) {
        addOutlineLists(group, value);
        return;
    }
    if (!value.IsString()) return;
    JsonDocument doc;
    if (!ZE1_FrameData::Load(config, std::string(value.GetString(), value.GetStringLength()),
                             doc) ||
        !doc.IsObject()) {
        return;
    }
    if (const JsonValue* data = JsonReader::GetArray(doc, "data")) {
        addOutlineLists(group, *data);
    }
}

}  // namespace Tolvane::Core
