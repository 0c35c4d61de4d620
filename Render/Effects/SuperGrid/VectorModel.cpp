/*
 * Resolves a line between two layout points, a position along it and its crossing with another
 * line. Only the end points' ids are stored; each query fetches the points from the owner again,
 * so results follow points that have moved. The public queries start at depth 0 and pass through
 * endsAtDepth, which hands the points a depth one higher.
 */
#include "Render/Effects/SuperGrid/VectorModel.h"

#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/SuperGrid/PointModel.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutModel.h"

namespace Tolvane::Core {

namespace {

// A missing key, a value that is not a string and a json that is not an object all give an empty
// string.
std::string readString(const JsonValue& json, const char* key) {
    if (!json.IsObject()) return std::string();
    auto it = json.FindMember(key);
    return it != json.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString())
                                                          : std::string();
}

}  // namespace

// The index argument is only the fallback; an integer "index" in the JSON replaces it.
VectorModel::VectorModel(const JsonValue& json, SuperGridLayoutModel* owner, int32_t index)
    : mIndex(index), mOwner(owner) {
    mId = readString(json, "id");
    if (json.IsObject()) {
        auto it = json.FindMember("index");
        if (it != json.MemberEnd() && it->value.IsInt()) mIndex = it->value.GetInt();
    }
    mStartId = readString(json, "start");
    mEndId = readString(json, "end");
}

void VectorModel::getStartAndEndPosition(Vec2T<float>& start, Vec2T<float>& end,
                                         bool& valid) const {
    endsAtDepth(start, end, valid, 0);
}

void VectorModel::endsAtDepth(Vec2T<float>& start, Vec2T<float>& end, bool& valid,
                              int depth) const {
    valid = false;
    if (mOwner == nullptr) return;
    const PointModel* first = mOwner->getPointById(mStartId);
    const PointModel* last = mOwner->getPointById(mEndId);
    if (first == nullptr || last == nullptr) return;
    // A point's position may itself depend on vectors, so the depth rises with each step to let
    // the points bound circular references. If the start fails, end is left untouched.
    start = first->positionAtDepth(valid, depth + 1);
    if (valid) end = last->positionAtDepth(valid, depth + 1);
}

Vec2T<float> VectorModel::getScalarPosition(float scalar, bool& valid) const {
    return scalarPositionAtDepth(scalar, valid, 0);
}

Vec2T<float> VectorModel::scalarPositionAtDepth(float scalar, bool& valid, int depth) const {
    Vec2T<float> start, end;
    endsAtDepth(start, end, valid, depth);
    if (!valid) return {0.0f, 0.0f};
    // The scalar is not clamped: from (0,0) to (100,40), 0.25 gives (25,10), while 1.5 lies beyond
    // the end at (150,60).
    return {start.x + (end.x - start.x) * scalar, start.y + (end.y - start.y) * scalar};
}

Vec2T<float> VectorModel::getCrossPosition(const VectorModel& other, bool& valid) const {
    return crossPositionAtDepth(other, valid, 0);
}

Vec2T<float> VectorModel::crossPositionAtDepth(const VectorModel& other, bool& valid,
                                               int depth) const {
    Vec2T<float> p1, p2, p3, p4;
    // Two separate flags, so that success on the second vector cannot hide a failure on the first.
    bool own = false, theirs = false;
    endsAtDepth(p1, p2, own, depth);
    other.endsAtDepth(p3, p4, theirs, depth);
    valid = false;
    if (!own || !theirs) return {0.0f, 0.0f};
    const float l = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
    // The cross product of the two directions is 0 for parallel lines and also for a vector whose
    // ends coincide.
    if (l == 0.0f) return {0.0f, 0.0f};
    const float m = p1.x * p2.y - p1.y * p2.x;
    const float o = p3.x * p4.y - p3.y * p4.x;
    valid = true;
    // For (0,5)-(10,5) and (4,0)-(4,10), l is 100, m is -50 and o is 40, which gives (4,5).
    return {(m * (p3.x - p4.x) - (p1.x - p2.x) * o) / l,
            (m * (p3.y - p4.y) - (p1.y - p2.y) * o) / l};
}

void VectorModel::toJson(JsonWriter& writer) const {
    writer.StartObject();
    writer.Key("index");
    writer.Int(mIndex);
    writer.Key("id");
    writer.String(mId.c_str());
    writer.Key("start");
    writer.String(mStartId.c_str());
    writer.Key("end");
    writer.String(mEndId.c_str());
    writer.EndObject();
}

}  // namespace Tolvane::Core
