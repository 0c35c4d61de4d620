// A named line of a collage layout from one point to another; points on vectors slide along
// it and crossing points sit where two vectors' lines meet.
#pragma once

#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class SuperGridLayoutModel;

class VectorModel {
public:
    // "id", "index" (an integer), "start", "end".
    VectorModel(const JsonValue& json, SuperGridLayoutModel* owner, int32_t index);

    // The working positions of the start and, when that is valid, the end point.
    void getStartAndEndPosition(Vec2T<float>& start, Vec2T<float>& end, bool& valid) const;
    // start + (end - start) scalar; (0, 0) and not valid when an end cannot be placed.
    Vec2T<float> getScalarPosition(float scalar, bool& valid) const;
    // Where this vector's line meets the other's (not limited to the segments); (0, 0) and not
    // valid for parallel lines or an end that cannot be placed.
    Vec2T<float> getCrossPosition(const VectorModel& other, bool& valid) const;
    void toJson(JsonWriter& writer) const;

    const std::string& id() const { return mId; }
    const std::string& startId() const { return mStartId; }
    const std::string& endId() const { return mEndId; }
    int32_t index() const { return mIndex; }

    // The same, resolving the end points one level deeper (see PointModel::kMaxDepth).
    void endsAtDepth(Vec2T<float>& start, Vec2T<float>& end, bool& valid, int depth) const;
    Vec2T<float> scalarPositionAtDepth(float scalar, bool& valid, int depth) const;
    Vec2T<float> crossPositionAtDepth(const VectorModel& other, bool& valid, int depth) const;

private:
    int32_t mIndex = 0;
    SuperGridLayoutModel* mOwner = nullptr;
    std::string mId;
    std::string mStartId;
    std::string mEndId;
};

}  // namespace Tolvane::Core
